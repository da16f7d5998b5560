"""Measures (not a test) the whole program's CPU use in the window under
Xvfb over ten seconds, split by thread: the main thread runs the program
and SDL's calls into the renderer, the others are the renderer's own
(Mesa's llvmpipe threads when OpenGL is done in software). With --root, the
screensaver drawing into Xvfb's 1280 x 1024 root window instead.
Usage: BIN_DIR=build/release/bin python3 measure_window_cpu.py [--root]"""

import collections
import os
import signal
import subprocess
import sys
import time

# The helpers it shares with the end-to-end tests live in testing/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing"))

from cellwave_e2e import PROGRAM, environment, find_window, xvfb  # noqa: E402

SECONDS = 10


def thread_times(pid):
    """CPU seconds (user + system) by thread name."""
    tick = os.sysconf("SC_CLK_TCK")
    times = collections.Counter()
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
            text = f.read()
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        times[name.rstrip("0123456789-")] += (int(fields[11]) + int(fields[12])) / tick
    return times


def main():
    saver = sys.argv[1:] == ["--root"]
    with xvfb() as display:
        process = subprocess.Popen([PROGRAM] + (["--root"] if saver else []),
                                   env=environment(DISPLAY=display), stdin=subprocess.DEVNULL)
        try:
            if not saver:
                find_window(display, process)
            time.sleep(2)
            before = thread_times(process.pid)
            time.sleep(SECONDS)
            after = thread_times(process.pid)
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait()
    total = sum(after.values()) - sum(before.values())
    print("whole program: %.1f %% of one CPU" % (100 * total / SECONDS))
    for name in sorted(after, key=lambda n: before[n] - after[n]):
        used = after[name] - before[name]
        if used > 0:
            print("  %-16s %5.1f %%" % (name, 100 * used / SECONDS))


if __name__ == "__main__":
    main()
