#!/usr/bin/env python3
"""Ctrl-Z and `fg` while a song plays, heard through a real sound server (a
PulseAudio null sink this test starts, recorded with parec); the song runs
as the job of `dash -i` in a tmux pane. A song of three long tones with long
pauses, stopped for about a second at three places in its sound: at its very
start (the first tone's first 110 ms, the delay's calibration), inside its
first tone and inside its first pause. Each time, against the song's render:

- nothing sounds while it is stopped, and no more tone sounds in all than the
  song holds (the tone that was sounding does not drone on);
- the sound fades out at the stop and back in at the resume: no step, no
  sample-to-sample change larger than the song's own edges there;
- the song is as long as usual plus the time it was stopped.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "testing"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "common", "e2e"))
import pulse_capture  # noqa: E402
import recorded_sound  # noqa: E402
from checklist import Checklist  # noqa: E402
from job_shell import JobShell, process_state, wait_until  # noqa: E402

BIN_DIR = os.environ.get("BIN_DIR", "")
SONG = """show-text 1
key-abort 1
title "stop and continue"
notes
C5 700 700
E5 700 700
G5 700 1
"""
MS = 48  # samples
LOUD = 1000  # LSB: a tone sounds
QUIET = 30  # LSB: below -60 dBFS
# What the stop adds to the song, against the time it was stopped (s): the
# stop is timed from outside, by the process's state, as tmux delivers keys;
# the song may come back up to a request of the device later than that.
EARLIEST, LATEST = -0.05, 0.25
# Where the stop is sent, in seconds after the sound first shows in the
# recording (which lags the program's sound by a little), and whether the
# fade then lands inside a tone.
CASES = [("at the start, while the delay calibrates", 0.0, True),
         ("inside the first tone", 0.35, True),
         ("inside the first pause", 1.05, False)]

check = Checklist()


def segments(samples):
    """The stretches in which a tone sounds: (first, last) sample of each,
    stretches less than 20 ms apart joined."""
    found = []
    for i, value in enumerate(samples):
        if abs(value) > LOUD:
            if found and i - found[-1][1] <= 20 * MS:
                found[-1][1] = i
            else:
                found.append([i, i])
    return found


def largest_change(samples, begin, end):
    return max(abs(samples[i] - samples[i - 1]) for i in range(max(1, begin), end))


def run_case(server, program, render, name, delay, in_tone, work):
    raw = os.path.join(work, "stop.raw")
    server.record(raw)
    env = {k: server.env[k] for k in ("HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH",
                                      "PULSE_SERVER", "SDL_AUDIODRIVER")}
    # The render's calibration, so that the tones sound as long as its.
    env["TUNEPLAY_FIRST_TICK_NS"] = "54925401"
    shell = JobShell(80, 25, env=env, prefix="tuneplay-stop-")
    try:
        shell.start(program)
        heard = wait_until(lambda: recorded_sound.first_loud(recorded_sound.read_raw(raw)), 10,
                           0.005)
        if not check(heard is not None, f"{name}: the song is heard"):
            return
        time.sleep(delay)
        shell.server.keys("C-z")
        if not check(shell.stopped(), f"{name}: Ctrl-Z stops the program"):
            return
        stopped_at = time.monotonic()
        time.sleep(1.0)
        shell.line("fg")
        wait_until(lambda: process_state(shell.pid) != "T", 5, 0.005)
        stopped = time.monotonic() - stopped_at
        check(shell.gone(20), f"{name}: and it plays to its end")
    finally:
        shell.close()
    server.stop_recording()
    live = recorded_sound.read_raw(raw)
    tones_live, tones_render = segments(live), segments(render)
    usual = tones_render[-1][1] - tones_render[0][0]
    total = tones_live[-1][1] - tones_live[0][0] if tones_live else 0
    extra = (total - usual) / 48000 - stopped
    check(EARLIEST <= extra <= LATEST,
          f"{name}: {total / 48000:.3f} s long, the usual {usual / 48000:.3f} s and the "
          f"{stopped:.3f} s stopped ({extra:+.3f} s)")
    # The stop's silence: the longest gap between tones, against the song's.
    gaps_live = [b[0] - a[1] for a, b in zip(tones_live, tones_live[1:])]
    gaps_render = [b[0] - a[1] for a, b in zip(tones_render, tones_render[1:])]
    check(len(tones_live) == len(tones_render) + (1 if in_tone else 0),
          f"{name}: {len(tones_live)} stretches of tone, the song's "
          f"{len(tones_render)}{' split at the stop' if in_tone else ''}")
    sounding = sum(b - a for a, b in tones_live) / 48000
    song_sounding = sum(b - a for a, b in tones_render) / 48000
    check(abs(sounding - song_sounding) < 0.03,
          f"{name}: tone sounds for {sounding:.3f} s in all, as in the song "
          f"({song_sounding:.3f} s): nothing drones")
    if not gaps_live:
        return
    gap = max(range(len(gaps_live)), key=lambda g: gaps_live[g])
    fade, resume = tones_live[gap][1], tones_live[gap + 1][0]
    # From where the sound after the last tone has decayed (150 ms).
    check(max(abs(v) for v in live[fade + 150 * MS:resume - 10 * MS]) < QUIET,
          f"{name}: silence while stopped")
    edges = largest_change(render, 0, len(render))
    around = max(largest_change(live, fade - 10 * MS, fade + 10 * MS),
                 largest_change(live, resume - 10 * MS, resume + 10 * MS))
    check(around <= edges,
          f"{name}: no change at the stop or resume larger than the song's edges "
          f"({around} against {edges} LSB)")
    if in_tone:
        steady = max(recorded_sound.envelope(live, fade - 50 * MS, fade - 20 * MS))
        out = recorded_sound.envelope(live, fade - 2 * MS, fade + MS, MS)
        back = recorded_sound.envelope(live, resume, resume + 2 * MS, MS)
        check(max(out[-2:]) < 0.6 * steady and back[0] < 0.6 * steady,
              f"{name}: faded out ({out}) and back in ({back}) against the steady {steady}")
        check(fade - tones_live[0][0] < tones_render[0][1] - tones_render[0][0],
              f"{name}: the stop lands in the first tone")
    else:
        pause = gaps_render[0]
        check(gap == 0 and EARLIEST <= (gaps_live[0] - pause) / 48000 - stopped <= LATEST,
              f"{name}: the first pause holds the stop: {gaps_live[0] / 48000:.3f} s for "
              f"{pause / 48000:.3f} s and {stopped:.3f} s")


def main():
    if not pulse_capture.have_tools():
        print(pulse_capture.MISSING_TOOLS)
        return 1
    work = tempfile.mkdtemp(prefix="tp_stop_")
    try:
        source = os.path.join(work, "stop.tune")
        with open(source, "w") as f:
            f.write(SONG)
        program = os.path.join(work, "stop")
        wav = os.path.join(work, "stop.wav")
        tunesmith = os.path.join(BIN_DIR, "tunesmith")
        subprocess.run([tunesmith, "build", source, os.path.join(BIN_DIR, "tuneplay"), program],
                       check=True)
        subprocess.run([tunesmith, "wav", program, wav], check=True)
        render = recorded_sound.read_wav(wav)
        with pulse_capture.PulseServer() as server:
            for name, delay, in_tone in CASES:
                print("--", name)
                run_case(server, program, render, name, delay, in_tone, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
