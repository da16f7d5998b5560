#!/usr/bin/env python3
"""What playing costs the processor: the shipped program against `paplay`
playing the WAV `tunesmith wav` renders of the same song, through the same
private PulseAudio server in the same run, three rounds of each in turn.

For every run it takes the processor time of all the program's threads
(from /proc/<pid>/task/*/schedstat, in ns) while the song plays (from 3 s
after the start to 10 s: the song lasts about 13 s) and over the whole run
(user + system from wait4, over the wall time, start-up and end included),
and the server's own time over the run. It prints the medians and the
ratios of tuneplay's to paplay's, and fails when tuneplay takes more than
0.5 % of a core while the song plays, or played silently.

The sink is recorded with a latency of 500 ms, which asks the null sink for
nothing lower than the players do (a recorder at 20 ms would make the sink
ask both players for sound every 20 ms).

  playing_cpu.py [<build dir>]      (default: build/release beside this repo)
"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "testing"))
import pulse_capture  # noqa: E402

WINDOW = (3.0, 10.0)  # s after the start: while the song plays
LIMIT_PERCENT = 0.5


def cpu_ns(pid):
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total


def play(server, command):
    """One run: (percent of a core while playing, over the whole run, the
    server's over the run, standard error)."""
    server_before = cpu_ns(server.process.pid)
    started = time.monotonic()
    run = subprocess.Popen(command, env=server.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    marks = {}
    for name, at in zip(("from", "to"), WINDOW):
        time.sleep(max(0.0, started + at - time.monotonic()))
        marks[name] = (time.monotonic(), cpu_ns(run.pid))
    stderr = run.stderr.read().decode(errors="replace")
    _, _, usage = os.wait4(run.pid, 0)
    wall = time.monotonic() - started
    server_cpu = cpu_ns(server.process.pid) - server_before
    (t0, c0), (t1, c1) = marks["from"], marks["to"]
    playing = 100 * (c1 - c0) / 1e9 / (t1 - t0)
    whole = 100 * (usage.ru_utime + usage.ru_stime) / wall
    return playing, whole, 100 * server_cpu / 1e9 / wall, stderr


def main():
    root = os.path.abspath(os.path.join(here, "..", ".."))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release")
    program = os.path.join(build, "bin", "tuneplay")
    tunesmith = os.path.join(build, "bin", "tunesmith")
    if not pulse_capture.have_tools() or not shutil.which("paplay"):
        print("playing_cpu: needs pulseaudio and pulseaudio-utils; skipped")
        return 0
    work = tempfile.mkdtemp(prefix="tp_cpu_")
    try:
        wav = os.path.join(work, "song.wav")
        subprocess.run([tunesmith, "wav", program, wav], check=True)
        figures = {"tuneplay": [], "paplay": []}
        silent = []
        with pulse_capture.PulseServer() as server:
            server.record(os.path.join(work, "sink.raw"), latency_ms=500)
            for _ in range(3):
                for name, command in (("paplay", ["paplay", wav]), ("tuneplay", [program])):
                    result = play(server, command)
                    figures[name].append(result[:3])
                    if name == "tuneplay" and "playing silently" in result[3]:
                        silent.append(result[3].strip())
    finally:
        shutil.rmtree(work, ignore_errors=True)
    medians = {name: [statistics.median(run[i] for run in runs) for i in range(3)]
               for name, runs in figures.items()}
    print("processor time, % of one core (medians of 3; each run:"
          " while playing / whole run / the server's):")
    for name, runs in figures.items():
        print("  %-8s %.3f / %.3f / %.3f    (%s)" % (
            name, *medians[name],
            ", ".join("%.3f/%.3f/%.3f" % run for run in runs)))
    ratios = [t / p if p else float("inf") for t, p in zip(medians["tuneplay"], medians["paplay"])]
    print("  tuneplay / paplay: %.1f while playing, %.1f over the whole run, %.1f for the server"
          % tuple(ratios))
    failed = False
    if silent:
        print("FAIL: tuneplay played silently: " + silent[0])
        failed = True
    if medians["tuneplay"][0] > LIMIT_PERCENT:
        print("FAIL: tuneplay takes %.3f %% of a core while playing, more than %.1f %%"
              % (medians["tuneplay"][0], LIMIT_PERCENT))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
