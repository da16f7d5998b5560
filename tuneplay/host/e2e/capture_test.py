#!/usr/bin/env python3
"""End to end through a real sound server: a PulseAudio null sink that this
test starts, recorded with parec. What the program controls decides the
timing verdict: the samples its device sink hands to the device, tapped as
they leave it (TUNEPLAY_SAMPLE_TAP), placed where the stamps of its port
writes put them. The server's recording proves only what it can: the path
works, every note arrives, in order, with no dropout. A server or a parec
preempted on a busy machine drops or repeats a stretch of the recording,
which splits or shifts tones there; that is no fault of the program's.

1. tp_sound_probe plays a made-up tune through the device sink, timed by the
   steady clock and stamped with its moments in the tune: every tone, onset
   interval and pause within 0.1 ms, the pitch within 0.1 %, no write too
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
The tapped samples are also checked for clean sound: no fold-back above
-70 dB, no stray or partial steps, silences that decay freely.

A player held from a processor for longer than 50 ms leaves that time out
by design, as a stopped one does. The kernel's run-queue delay of each of
the program's threads is sampled while it plays; a run that fails while
the machine held the program that long proves nothing about its timing
and is played again, up to three times (a fault fails runs in which the
program had its processor too); when all three were held so, the test is
skipped (exit code 77) and says why, unless something else failed.
"""

import argparse
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import pulse_capture  # noqa: E402
from shipped_song import CALIBRATION, SONG_SECONDS  # noqa: E402
import recorded_sound  # noqa: E402
from busy_cores import BusyCores  # noqa: E402 (common/e2e, on the path through pulse_capture)
from checklist import fail, finished  # noqa: E402
from processor_waits import ProcessorWaits  # noqa: E402

# A player that stands still for longer than this leaves the time out, by
# design (as a stopped one does): its tune is then later by that much, and a
# run in which the machine held it from a processor that long proves nothing
# about its timing.
STOOD_STILL_S = 0.050
TRIES = 3


def dropouts(path):
    """The recording's dropouts, as (second, length in samples)."""
    return [(start / 48000.0, length)
            for start, length in recorded_sound.dropouts(recorded_sound.read_raw(path))]


def analyse(analyze, raw, extra):
    cmd = [analyze, "--raw", raw] + extra
    result = subprocess.run(cmd, capture_output=True, text=True)
    print(result.stdout, end="")
    return result.returncode == 0


def played(server, analyze, work, name, command, checks, song, busy=False):
    """Runs the command recorded and tapped; the failures: the tap against
    the checks, the recording for every note in order and no dropout.
    Returns (failures, the command's result, its longest processor wait)."""
    failures = []
    tap = os.path.join(work, name + ".tap")
    recording = os.path.join(work, name + ".raw")
    env = dict(server.env, TUNEPLAY_SAMPLE_TAP=tap)
    server.record(recording)
    with open(os.devnull) as devnull, (BusyCores() if busy else contextlib.nullcontext()):
        process = subprocess.Popen(command, env=env, stdin=devnull, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        waits = ProcessorWaits(process.pid)
        waits.start()
        try:
            out, err = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            fail("waited 60 s for %s to end, in vain" % name)
        waits.stop()
        run = subprocess.CompletedProcess(command, process.returncode, out, err)
    server.stop_recording()
    print("%s: the longest wait for a processor %.1f ms, %.2f s in" % (
        name, waits.longest * 1e3, waits.when))
    print(name + ", as it left the program:")
    if not os.path.exists(tap):
        failures.append(name + ": no sample tap written")
    elif not analyse(analyze, tap, song + checks):
        failures.append(name + ": the sound it played fails its checks")
    print(name + ", as the sound server recorded it:")
    if not analyse(analyze, recording, song + ["--arrival-only"]):
        failures.append(name + ": not every note reached the sound server, in order")
    gaps = dropouts(recording)
    if gaps:
        failures.append(name + ": dropouts %s" % gaps)
    return failures, run, waits


def tried(name, attempt, unmeasured):
    """attempt(): one run's failures and its processor waits. Runs it again
    while it fails in a run in which the machine held the program from a
    processor for longer than STOOD_STILL_S, up to TRIES times; the
    failures of the run that counts. When every run was held so, none
    counts: the name goes into unmeasured instead."""
    for number in range(1, TRIES + 1):
        found, waits = attempt()
        if not found or waits.longest < STOOD_STILL_S:
            return found
        print("%s: held from a processor for %.1f ms (%.2f s in), longer than the %.0f ms a "
              "player leaves out: the run proves nothing%s" % (
                  name, waits.longest * 1e3, waits.when, STOOD_STILL_S * 1e3,
                  "; once more" if number < TRIES else ""))
    unmeasured.append(name)
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--analyze", required=True)
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    if not pulse_capture.have_tools():
        print(pulse_capture.MISSING_TOOLS)
        return 1
    bin_dir = os.environ.get("BIN_DIR", "")
    program = os.path.join(bin_dir, "tuneplay")
    failures, unmeasured = [], []
    work = tempfile.mkdtemp(prefix="tp_sound_e2e_")
    with pulse_capture.PulseServer() as server:
        # 1. The made-up tune.
        notes = os.path.join(work, "probe.notes")

        def probe_once():
            found, probe, waits = played(
                server, args.analyze, work, "probe",
                [args.probe, "--notes-out", notes, "--plays", "2"],
                ["--unit", "nominal", "--calibration-ms", "-1", "1",
                 "--max-length-error-samples", "4.8", "--max-interval-error-samples", "4.8",
                 "--max-silence-error-samples", "4.8"], ["--notes", notes])
            print((probe.stdout + probe.stderr).decode(errors="replace"), end="")
            if probe.returncode != 0:
                found.append("probe: exit code %d" % probe.returncode)
            return found, waits
        failures += tried("probe", probe_once, unmeasured)

        # 2. The shipped program.
        if not os.path.exists(program):
            failures.append("no shipped program at " + program)
        else:
            def tuneplay_once():
                found, run, waits = played(
                    server, args.analyze, work, "tuneplay", [program],
                    ["--calibration-ms", "50", "115",
                     "--unit-range-percent", "0.05", "--max-pitch-error-percent", "0.01",
                     "--max-onset-error-samples", "4.8",
                     "--max-length-error-samples", "4.8", "--max-interval-error-samples", "4.8",
                     "--max-silence-error-samples", "4.8",
                     "--max-total-error-percent", "0.05"], ["--song", program], busy=True)
                stderr = run.stderr.decode(errors="replace")
                print("tuneplay: exit code %d, stderr %r" % (run.returncode, stderr))
                if run.returncode != 0:
                    found.append("tuneplay: exit code %d" % run.returncode)
                if stderr.strip():
                    found.append("tuneplay: said %r (no sound device?)" % stderr.strip())
                return found, waits
            failures += tried("tuneplay", tuneplay_once, unmeasured)
    # 3. No sound server at all: the program plays silently, in the same
    # time and with the same exit code, and says so in one line (the sound
    # libraries' own complaints do not reach the terminal).
    if os.path.exists(program):
        env = dict(server.env)
        env.pop("SDL_AUDIODRIVER", None)
        env["PULSE_SERVER"] = "unix:" + os.path.join(work, "no-such-server")
        started = time.monotonic()
        with open(os.devnull) as devnull:
            run = finished([program], 60, "tuneplay without a server", env=env, stdin=devnull,
                           capture_output=True)
        seconds = time.monotonic() - started
        lines = run.stderr.decode(errors="replace").splitlines()
        print("tuneplay without a server: exit code %d after %.2f s, stderr %r" % (
            run.returncode, seconds, lines))
        if run.returncode != 0:
            failures.append("silent tuneplay: exit code %d" % run.returncode)
        if len(lines) > 1:
            failures.append("silent tuneplay: %d lines on stderr" % len(lines))
        # At least the song and its shortest calibration: a program that
        # starts quickly comes in just over it.
        if not SONG_SECONDS + CALIBRATION[0] <= seconds <= 14.0:
            failures.append("silent tuneplay: ran %.2f s, not the song's length" % seconds)
    for f in failures:
        print("FAIL:", f)
    if unmeasured:
        print("SKIP: %s held from a processor for longer than %.0f ms in each of %d runs: this "
              "machine is too busy to measure the timing on" % (
                  " and ".join(unmeasured), STOOD_STILL_S * 1e3, TRIES))
    if failures or unmeasured:
        # The test's temporary folder goes with it; the sound stays in the
        # build folder.
        kept = os.path.join(bin_dir, "..", "tuneplay_sound_capture.failed")
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(work, kept)
        print("the sound and the recordings kept in", os.path.abspath(kept))
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("0 passed, 1 failed")
        return 1
    # 77: what ctest is told to count as skipped.
    return 77 if unmeasured else 0


if __name__ == "__main__":
    sys.exit(main())
