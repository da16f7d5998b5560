#!/usr/bin/env python3
"""How well the real program keeps time, heard through a real sound server.

Starts a private PulseAudio server with a null sink, records it with parec,
plays the shipped program (<build>/bin/tuneplay, stdin from /dev/null) and
measures the recording with <build>/tools/tp_sound_analyze. Prints:
- the song's total length against its nominal length (units of tick/55)
  plus the calibration, as a ratio;
- the largest error of a tone's length and of an onset interval, in ms,
  against tick/55 and against the unit the delay calibrated (fitted);
- the largest pitch error, in %;
- the processor time of the program outside its busy-waiting main thread
  (the sound threads: SDL's audio thread, which runs the renderer in its
  callback, and the sound server client's thread), from the scheduler's
  per-thread run time, and that as a share of the song's length; and the
  renderer's own cost in the callback, from tp_sound_probe's figures.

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
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
import pulse_capture  # noqa: E402


def thread_times(pid):
    """Run time (ns) and name of each thread of a process."""
    times = {}
    task = "/proc/%d/task" % pid
    try:
        tids = os.listdir(task)
    except OSError:
        return times
    for tid in tids:
        try:
            with open(os.path.join(task, tid, "schedstat")) as f:
                ns = int(f.read().split()[0])
            with open(os.path.join(task, tid, "comm")) as f:
                name = f.read().strip()
        except OSError:
            continue
        times[int(tid)] = (name, ns)
    return times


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
    raw = os.path.join(work, "song.raw")
    report = os.path.join(work, "figures.json")
    last = {}
    probe_line = ""
    with pulse_capture.PulseServer() as server:
        # The device sink alone, timed by the steady clock: what its callback
        # costs, from its own processor clock.
        probe = os.path.join(build, "tools", "tp_sound_probe")
        if os.path.exists(probe):
            out = subprocess.run([probe, "--plays", "4"], env=server.env, capture_output=True,
                                 text=True, timeout=60)
            probe_line = out.stdout.strip()
        server.record(raw)
        with open(os.devnull) as devnull:
            started = time.monotonic()
            run = subprocess.Popen([program], env=server.env, stdin=devnull,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            # Sample the threads' run times until the program ends; the last
            # sample is at most 20 ms before its end.
            while run.poll() is None:
                sample = thread_times(run.pid)
                if sample:
                    for tid, value in sample.items():
                        last[tid] = value
                time.sleep(0.02)
            wall = time.monotonic() - started
            stderr = run.stderr.read().decode(errors="replace")
        server.stop_recording()
    result = subprocess.run([analyze, "--raw", raw, "--song", program, "--json", report,
                             "--calibration-ms", "50", "115", "--unit-range-percent", "1",
                             "--max-length-error-samples", "48", "--max-interval-error-samples", "48",
                             "--max-silence-error-samples", "48"],
                            capture_output=True, text=True)
    if not os.path.exists(report):
        print(result.stdout + result.stderr)
        print("recording kept in", work)
        return 1
    with open(report) as f:
        figures = json.load(f)
    shutil.rmtree(work, ignore_errors=True)
    main_ns = sum(ns for tid, (name, ns) in last.items() if tid == run.pid)
    others = [(name, ns) for tid, (name, ns) in last.items() if tid != run.pid]
    other_ns = sum(ns for _, ns in others)
    song = figures["total_s"]
    ratio = figures["total_s"] / figures["expected_total_s"] if figures["expected_total_s"] else 0
    print("tuneplay accuracy through PulseAudio (%d tones of %d notes, exit code %d%s)" % (
        figures["tones"], figures["notes"], run.returncode,
        ", stderr: " + stderr.strip() if stderr.strip() else ""))
    print("  total length      %.4f s, nominal + calibration %.4f s: ratio %.5f (%+.3f %%)" % (
        figures["total_s"], figures["expected_total_s"], ratio, 100 * (ratio - 1)))
    print("  calibration       %.2f ms" % (1e3 * figures["calibration_s"]))
    print("  delay unit        %.6f ms fitted, tick/55 %.6f ms (ratio %.5f)" % (
        1e3 * figures["fitted_unit_s"], 1e3 * figures["nominal_unit_s"],
        figures["fitted_unit_s"] / figures["nominal_unit_s"]))
    print("  tone length error max %.3f ms against tick/55, %.3f ms against the fitted unit" % (
        1e3 * figures["max_length_error_nominal_s"], figures["max_length_error_samples"] / 48.0))
    print("  onset interval    max %.3f ms against tick/55, %.3f ms against the fitted unit" % (
        1e3 * figures["max_interval_error_nominal_s"], figures["max_interval_error_samples"] / 48.0))
    print("  pitch error       max %.5f %%" % figures["max_pitch_error_percent"])
    print("  clean sound       fold-back %.1f dB, level spread %.2f dB, stray %d, partial %d" % (
        figures["worst_alias_db"], figures["level_spread_db"], figures["stray_steps"],
        figures["partial_steps"]))
    print("  processor time    main thread (busy wait) %.0f ms of %.2f s run; other threads %.1f ms "
          "= %.3f %% of the song's length" % (main_ns / 1e6, wall, other_ns / 1e6,
                                             100 * other_ns / 1e9 / song if song else 0))
    for name, ns in sorted(others, key=lambda x: -x[1]):
        print("      %-16s %.2f ms" % (name, ns / 1e6))
    if probe_line:
        print("  device sink alone (tp_sound_probe, 3.7 s of sound):")
        print("      " + probe_line)
    print(result.stdout.strip().splitlines()[-1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
