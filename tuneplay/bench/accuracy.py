#!/usr/bin/env python3
"""How well the real program keeps time, heard through a real sound server.

Starts a private PulseAudio server with a null sink, records it with parec,
and plays the shipped program (<build>/bin/tuneplay, stdin from /dev/null,
pinned to core 0) three times: idle, with one spinning process pinned to
the same core, and with a spinning process on every core. Each recording is
measured with <build>/tools/tp_sound_analyze; for each run it prints the
tones found and the stray edges, the largest onset error against where the
notes put it (the first onset plus the calibration plus the units of the
notes before), the total length against the nominal length plus the
calibration, the unit against tick/55, the largest pitch error, and the
program's processor time (user + system, all its threads) over its wall
time. It fails when a run breaks the limits: 478 tones, onsets within
0.1 ms, total and unit within 0.05 %, pitch within 0.01 %.

  accuracy.py [<build dir>]      (default: build/release beside this repo)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "testing"))
import pulse_capture  # noqa: E402


def spin_on(cores):
    """One spinning process pinned to each core given."""
    spinners = []
    for core in cores:
        spinners.append(subprocess.Popen(
            [sys.executable, "-c",
             "import os\nos.sched_setaffinity(0, {%d})\nwhile True: pass" % core]))
    return spinners


def play_and_measure(server, program, analyze, work, name, load):
    """Plays the shipped program (pinned to core 0) under a load, records it
    and prints its figures; 1 when the sound fails its checks."""
    raw = os.path.join(work, "song.raw")
    report = os.path.join(work, "figures.json")
    spinners = spin_on(load)
    try:
        server.record(raw)
        with open(os.devnull) as devnull:
            started = time.monotonic()
            run = subprocess.Popen(["taskset", "-c", "0", program], env=server.env, stdin=devnull,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            stderr = run.stderr.read().decode(errors="replace")
            _, status, usage = os.wait4(run.pid, 0)
            wall = time.monotonic() - started
        server.stop_recording()
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()
    # Onsets within 0.1 ms (4.8 samples) of where the notes put them, the
    # whole and the unit within 0.05 %, the pitch within 0.01 %.
    result = subprocess.run([analyze, "--raw", raw, "--song", program, "--json", report,
                             "--calibration-ms", "50", "115", "--unit-range-percent", "0.05",
                             "--max-pitch-error-percent", "0.01",
                             "--max-onset-error-samples", "4.8",
                             "--max-length-error-samples", "4.8",
                             "--max-interval-error-samples", "4.8",
                             "--max-silence-error-samples", "4.8",
                             "--max-total-error-percent", "0.05"],
                            capture_output=True, text=True)
    print("tuneplay through PulseAudio, %s:" % name)
    if not os.path.exists(report):
        print(result.stdout + result.stderr)
        return 1
    with open(report) as f:
        figures = json.load(f)
    os.remove(report)
    os.remove(raw)
    cpu = usage.ru_utime + usage.ru_stime
    ratio = figures["total_s"] / figures["expected_total_s"] if figures["expected_total_s"] else 0
    print("  %d tones of %d notes, stray steps %d, exit code %d%s" % (
        figures["tones"], figures["notes"], figures["stray_steps"], os.waitstatus_to_exitcode(status),
        ", stderr: " + stderr.strip() if stderr.strip() else ""))
    print("  onset error       max %.4f ms (against the first onset + calibration + the notes)" % (
        figures["max_onset_error_samples"] / 48.0))
    print("  total length      %.4f s, nominal + calibration %.4f s: %+.4f %%" % (
        figures["total_s"], figures["expected_total_s"], 100 * (ratio - 1)))
    print("  calibration %.2f ms; unit %.6f ms fitted, tick/55 %.6f ms (%+.4f %%)" % (
        1e3 * figures["calibration_s"], 1e3 * figures["fitted_unit_s"],
        1e3 * figures["nominal_unit_s"],
        100 * (figures["fitted_unit_s"] / figures["nominal_unit_s"] - 1)))
    print("  pitch error       max %.5f %%" % figures["max_pitch_error_percent"])
    print("  processor time    %.3f s user + system over %.2f s: %.2f %% of one core" % (
        cpu, wall, 100 * cpu / wall))
    print("  " + result.stdout.strip().splitlines()[-1])
    return 0 if result.returncode == 0 else 1


def main():
    root = os.path.abspath(os.path.join(here, "..", "..", ".."))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release")
    program = os.path.join(build, "bin", "tuneplay")
    analyze = os.path.join(build, "tools", "tp_sound_analyze")
    if not pulse_capture.have_tools():
        print("accuracy: needs pulseaudio and pulseaudio-utils; skipped")
        return 0
    for path in (program, analyze):
        if not os.path.exists(path):
            print("accuracy: %s is missing; build first" % path)
            return 1
    work = tempfile.mkdtemp(prefix="tp_accuracy_")
    try:
        with pulse_capture.PulseServer() as server:
            # The device sink alone, timed by the steady clock: what its
            # callback costs, from its own processor clock.
            probe = os.path.join(build, "tools", "tp_sound_probe")
            if os.path.exists(probe):
                out = subprocess.run([probe, "--plays", "4"], env=server.env,
                                     capture_output=True, text=True, timeout=60)
                print("device sink alone (tp_sound_probe, 3.7 s of sound): " + out.stdout.strip())
            failed = 0
            for name, load in (("idle", []), ("one busy process on the player's core", [0]),
                               ("every core busy", list(range(os.cpu_count() or 1)))):
                failed += play_and_measure(server, program, analyze, work, name, load)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
