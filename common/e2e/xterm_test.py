"""The programs in a real terminal emulator: xterm with its default settings
under Xvfb, read back from screenshots. versemill's screen (the grey block on
black), Alt-x adding the same two verses as F1 (both give 0 and a scan code;
the clock is frozen, so the verses are the same), and cellwave's picture
without seams: inside each character cell the colour changes only where the
half blocks meet."""

import collections
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from checklist import Checklist  # noqa: E402
from frozen_clock import frozen_clock_env  # noqa: E402
from programs import BIN_DIR  # noqa: E402
from xvfb_screen import Screenshot, window_of, xvfb  # noqa: E402

SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURE = os.path.join(SOURCE_DIR, "versemill", "host", "e2e", "fixtures", "haiku.dat")
# xterm's default font, "fixed", has 6 x 13 pixel cells; the window has a
# border of 1 and an inner border of 2 pixels.
CELL_WIDTH, CELL_HEIGHT, MARGIN = 6, 13, 3
XTERM_GREY, BLACK = (229, 229, 229), (0, 0, 0)

# The script's checks, printed as made and counted for its exit status.
check = Checklist()


class Xterm:
    """xterm on the display running one command (a list of words), with the
    pointer over it so that keys typed through XTEST reach it."""

    def __init__(self, display, columns, rows, command, workdir):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        self.process = subprocess.Popen(
            ["xterm", "-geometry", f"{columns}x{rows}", "-e", " ".join(map(shlex.quote, command))],
            env=self.env, cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.window = window_of(self.process, display, "xterm")
        self.xdotool("mousemove", "--window", str(self.window), "20", "20")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def shot(self):
        return Screenshot(self.display, self.window)

    def settled_shot(self, unlike=None, timeout=5):
        """A screenshot once two in a row are the same (and unlike `unlike`)."""
        last = self.shot()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(0.3)
            shot = self.shot()
            if shot.rows == last.rows and (unlike is None or shot.rows != unlike.rows):
                return shot
            last = shot
        return last

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)


def cell_pixel(shot, column, row, x=0, y=0):
    """A pixel of a 1-based character cell."""
    return shot.pixel(MARGIN + (column - 1) * CELL_WIDTH + x, MARGIN + (row - 1) * CELL_HEIGHT + y)


def versemill_after(display, workdir, key):
    """versemill's screen at start and after one key (an xdotool key name)."""
    clock = frozen_clock_env("2026-12-22 12:34:56.78")
    command = ["env", *[f"{k}={v}" for k, v in clock.items()], os.path.join(BIN_DIR, "versemill")]
    terminal = Xterm(display, 80, 25, command, workdir)
    try:
        start = terminal.settled_shot()
        terminal.xdotool("key", key)
        return start, terminal.settled_shot(unlike=start)
    finally:
        terminal.close()


def test_versemill(display):
    workdir = tempfile.mkdtemp(prefix="xterm-e2e-")
    try:
        shutil.copy(FIXTURE, os.path.join(workdir, "haiku.dat"))
        start, after_f1 = versemill_after(display, workdir, "F1")
        block = [(c, r) for r in range(5, 20) for c in range(10, 60)]
        # Light grey is ANSI colour 7 here (TERM=xterm, no COLORTERM): xterm
        # shows it as E5E5E5h.
        shown = {cell_pixel(start, c, r) for c, r in block}
        check(shown == {XTERM_GREY}, "versemill in xterm: the verse block, columns 10-59, "
              f"rows 5-19, is light grey ({sorted(shown)[:3]})")
        check(all(cell_pixel(start, c, 12) == BLACK for c in (1, 5, 65, 80)),
              "versemill in xterm: black beside the block, not xterm's own white")
        check(after_f1.rows != start.rows, "versemill in xterm: F1 adds verses")
        _, after_alt_x = versemill_after(display, workdir, "alt+x")
        check(after_alt_x.rows == after_f1.rows,
              "versemill in xterm: Alt-x adds the same two verses as F1")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def test_cellwave(display):
    columns, rows = 160, 50  # the field's middle fills the terminal
    clock = frozen_clock_env("2026-01-01 12:00:00")
    # xterm names itself TERM=xterm, 8 colours in terminfo, where cellwave
    # falls back to the basic colours; xterm has the 256 colours, and the
    # seams are looked for in the picture's own palette.
    command = ["env", "-u", "DISPLAY", "-u", "COLORTERM", "TERM=xterm-256color",
               *[f"{k}={v}" for k, v in clock.items()], os.path.join(BIN_DIR, "cellwave")]
    workdir = tempfile.mkdtemp(prefix="xterm-e2e-")
    terminal = Xterm(display, columns, rows, command, workdir)
    try:
        time.sleep(4)  # the waves spread over the field
        shot = terminal.shot()
        split_rows = collections.Counter()
        seams = []
        for row in range(1, rows + 1):
            for column in range(1, columns + 1):
                lines = [{cell_pixel(shot, column, row, x, y) for x in range(CELL_WIDTH)}
                         for y in range(CELL_HEIGHT)]
                if any(len(line) > 1 for line in lines):
                    seams.append((column, row))
                    continue
                colours = [next(iter(line)) for line in lines]
                for y in range(1, CELL_HEIGHT):
                    if colours[y] != colours[y - 1]:
                        split_rows[y] += 1
        check(len(shot.colours()) > 10, f"cellwave in xterm: the field shows "
              f"({len(shot.colours())} colours)")
        split = split_rows.most_common(1)[0][0] if split_rows else None
        seams += [f"{n} cells changing colour in pixel row {y}"
                  for y, n in split_rows.items() if y != split]
        check(not seams, f"cellwave in xterm: no seams (colour changes inside a cell only at "
              f"the half-block line, pixel row {split}): {seams[:5]}")
    finally:
        terminal.close()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    with xvfb("1600x1200x24") as display:
        for test in (test_versemill, test_cellwave):
            try:
                test(display)
            except AssertionError as error:
                check(False, f"{test.__name__}: {error}")
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
