#!/usr/bin/env python3
"""End to end through a real sound server: a PulseAudio null sink that this
test starts, recorded with parec, and measured from the recording alone.

1. tp_sound_probe plays a made-up tune through the device sink, timed by the
   steady clock: every tone, onset interval and pause within 2 ms (the sound
   path itself keeps them to a few us; the slack is for a busy-waiting
   thread that the machine preempts), the pitch within 0.1 %, no write too
   late for its place, nothing lost.
2. The shipped program (BIN_DIR/tuneplay, stdin from /dev/null, so no key
   ends it) plays its song while as many spinning processes as there are
   cores keep every core busy: all 478 tones, no stray edge, every onset
   within 0.1 ms of where the notes before it put it after the calibration
   (a preempted player catches up on its own clock, so nothing is lost),
   the pitch within 0.01 %, the first tone longer by a calibration of one to
   two ticks, the unit and the whole within 0.05 % of tick/55 and of the
   nominal length plus the calibration, the exit code 0 and nothing said
   about a missing device.
3. The shipped program with no sound server to reach: the same exit code,
   the song's length in time, at most one line on stderr.
Both recordings are also checked for clean sound: no fold-back above
-70 dB, no stray or partial steps, no dropouts, silences that decay freely.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import pulse_capture  # noqa: E402


def dropouts(path):
    """Runs of exact zeros right after loud samples: the server played
    nothing because the stream had nothing for it (the renderer's silence
    decays smoothly and never jumps to 0)."""
    with open(path, "rb") as f:
        data = f.read()
    s = struct.unpack("<%dh" % (len(data) // 2), data)
    found = []
    i = 1
    while i < len(s):
        if s[i] == 0 and abs(s[i - 1]) > 500:
            j = i
            while j < len(s) and s[j] == 0:
                j += 1
            if j - i > 2:
                found.append((i / 48000.0, j - i))
            i = j
        i += 1
    return found


class BusyCores:
    """As many spinning processes as there are cores, while it lives."""

    def __enter__(self):
        self.spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                         for _ in range(os.cpu_count() or 1)]
        return self

    def __exit__(self, *exc):
        for spinner in self.spinners:
            spinner.kill()
            spinner.wait()


def analyse(analyze, raw, extra):
    cmd = [analyze, "--raw", raw] + extra
    result = subprocess.run(cmd, capture_output=True, text=True)
    print(result.stdout, end="")
    return result.returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--analyze", required=True)
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    if not pulse_capture.have_tools():
        print("pulseaudio, pactl and parec are needed (packages pulseaudio, pulseaudio-utils)")
        return 1
    bin_dir = os.environ.get("BIN_DIR", "")
    program = os.path.join(bin_dir, "tuneplay")
    failures = []
    work = tempfile.mkdtemp(prefix="tp_sound_e2e_")
    with pulse_capture.PulseServer() as server:
        # 1. The made-up tune.
        raw = os.path.join(work, "probe.raw")
        notes = os.path.join(work, "probe.notes")
        server.record(raw)
        probe = subprocess.run([args.probe, "--notes-out", notes, "--plays", "2"],
                               env=server.env, capture_output=True, text=True, timeout=60)
        server.stop_recording()
        print(probe.stdout + probe.stderr, end="")
        if probe.returncode != 0:
            failures.append("probe: exit code %d" % probe.returncode)
        if not analyse(args.analyze, raw,
                       ["--notes", notes, "--unit", "nominal", "--calibration-ms", "-1", "1",
                        "--max-length-error-samples", "96", "--max-interval-error-samples", "96",
                        "--max-silence-error-samples", "96"]):
            failures.append("probe: the recorded sound fails its checks")
        gaps = dropouts(raw)
        if gaps:
            failures.append("probe: dropouts %s" % gaps)

        # 2. The shipped program.
        if not os.path.exists(program):
            failures.append("no shipped program at " + program)
        else:
            raw = os.path.join(work, "song.raw")
            server.record(raw)
            with open(os.devnull) as devnull, BusyCores():
                run = subprocess.run([program], env=server.env, stdin=devnull,
                                     capture_output=True, timeout=60)
            server.stop_recording()
            stderr = run.stderr.decode(errors="replace")
            print("tuneplay: exit code %d, stderr %r" % (run.returncode, stderr))
            if run.returncode != 0:
                failures.append("tuneplay: exit code %d" % run.returncode)
            if stderr.strip():
                failures.append("tuneplay: said %r (no sound device?)" % stderr.strip())
            if not analyse(args.analyze, raw,
                           ["--song", program, "--calibration-ms", "50", "115",
                            "--unit-range-percent", "0.05", "--max-pitch-error-percent", "0.01",
                            "--max-onset-error-samples", "4.8",
                            "--max-length-error-samples", "4.8", "--max-interval-error-samples", "4.8",
                            "--max-silence-error-samples", "4.8",
                            "--max-total-error-percent", "0.05"]):
                failures.append("tuneplay: the recorded sound fails its checks")
            gaps = dropouts(raw)
            if gaps:
                failures.append("tuneplay: dropouts %s" % gaps)
    # 3. No sound server at all: the program plays silently, in the same
    # time and with the same exit code, and says so in one line (the sound
    # libraries' own complaints do not reach the terminal).
    if os.path.exists(program):
        env = dict(server.env)
        env.pop("SDL_AUDIODRIVER", None)
        env["PULSE_SERVER"] = "unix:" + os.path.join(work, "no-such-server")
        started = time.monotonic()
        with open(os.devnull) as devnull:
            run = subprocess.run([program], env=env, stdin=devnull, capture_output=True, timeout=60)
        seconds = time.monotonic() - started
        lines = run.stderr.decode(errors="replace").splitlines()
        print("tuneplay without a server: exit code %d after %.2f s, stderr %r" % (
            run.returncode, seconds, lines))
        if run.returncode != 0:
            failures.append("silent tuneplay: exit code %d" % run.returncode)
        if len(lines) > 1:
            failures.append("silent tuneplay: %d lines on stderr" % len(lines))
        if not 11.8 <= seconds <= 14.0:
            failures.append("silent tuneplay: ran %.2f s, not the song's length" % seconds)
    for f in failures:
        print("FAIL:", f)
    if failures:
        print("recordings kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed" if not failures else "0 passed, 1 failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
