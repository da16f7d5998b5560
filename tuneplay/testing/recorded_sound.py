"""Reading and measuring recorded or rendered 16-bit mono sound, for the
end-to-end tests that compare what a live program played with a render."""

import re
import struct
import subprocess


def read_raw(path):
    """Samples of a raw s16le file, as ints."""
    with open(path, "rb") as f:
        data = f.read()
    return list(struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2]))


def read_wav(path):
    """Samples of the 44-byte-header PCM WAV files the song tool writes."""
    with open(path, "rb") as f:
        data = f.read()[44:]
    return list(struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2]))


def dropouts(samples):
    """Runs of exact zeros right after loud samples, (start, length): the
    server played nothing because the stream had nothing for it (the
    renderer's sound decays smoothly and never jumps to 0)."""
    found = []
    i = 1
    while i < len(samples):
        if samples[i] == 0 and abs(samples[i - 1]) > 500:
            j = i
            while j < len(samples) and samples[j] == 0:
                j += 1
            if j - i > 2:
                found.append((i, j - i))
            i = j
        i += 1
    return found


def first_loud(samples, level=1000):
    """Index of the first sample louder than level, or None."""
    for i, value in enumerate(samples):
        if abs(value) > level:
            return i
    return None


def last_loud(samples, level=1000):
    for i in range(len(samples) - 1, -1, -1):
        if abs(samples[i]) > level:
            return i
    return None


def envelope(samples, begin, end, window=48):
    """The peak of each window of samples in [begin, end)."""
    return [max((abs(v) for v in samples[i:min(i + window, end)]), default=0)
            for i in range(begin, end, window)]


def onsets(analyze, args):
    """Each note's onset in samples, from tp_sound_analyze --list; the
    analyser's output as well."""
    result = subprocess.run([analyze, "--list"] + args, capture_output=True, text=True)
    found = [float(m.group(1)) for m in re.finditer(r"^note +\d+ at +([0-9.]+):", result.stdout,
                                                       re.M)]
    return found, result.stdout
