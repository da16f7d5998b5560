"""Measures (not a test) how many of the 70 generations a second the
terminal view shows in tmux: the program runs in a 200 x 60 pane for ten
seconds in 256 colours and in 24-bit colour, and the frames it sends are
counted from the pane's output (each ends its synchronized update).
Usage: BIN_DIR=build/release/bin python3 terminal_frames.py"""

import os
import shlex
import sys
import time

# The helpers it shares with the end-to-end tests live in testing/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing"))

from cellwave_e2e import FIXED_TIME_ENV, PROGRAM, wait_for  # noqa: E402
from job_shell import JobShell  # noqa: E402 (found through the path cellwave_e2e sets)

END_OF_FRAME = b"\x1b[?2026l"
SECONDS = 10


def frames_a_second(colorterm):
    command = "env %s %s" % (" ".join("%s=%s" % (k, shlex.quote(v))
                                      for k, v in FIXED_TIME_ENV.items()),
                             shlex.quote(PROGRAM))
    with JobShell(200, 60, env={"COLORTERM": colorterm, "DISPLAY": None},
                  prefix="cellwave-frames-") as shell:
        shell.start(command)
        wait_for(lambda: shell.server.query("#{alternate_on}") == "1", 10,
                 "the program to take the terminal")
        time.sleep(2)  # the waves spread over the field
        stream = shell.path("stream")
        shell.server.pipe_output(stream)
        began = time.monotonic()
        time.sleep(SECONDS)
        shell.server.stop_pipe()
        took = time.monotonic() - began
        with open(stream, "rb") as f:
            frames = f.read().count(END_OF_FRAME)
        shell.server.keys("x")
        shell.gone(5)
        return frames / took


def main():
    for name, colorterm in (("256 colours", None), ("24-bit colour", "truecolor")):
        rate = frames_a_second(colorterm)
        print(f"200x60, {name}: {rate:.1f} frames a second, {100 * rate / 70:.0f} % of the "
              f"70 generations")


if __name__ == "__main__":
    main()
