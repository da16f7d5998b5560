"""Remakes the pictures of the README in docs/screenshots/: cellwave's window,
and xterm showing cellwave's terminal view, versemill after a few keys and
tuneplay's title box. Everything runs under an Xvfb of its own with the wall
clock frozen, so the same build makes the same pictures.

    BIN_DIR=build/dev/bin python3 -B common/e2e/screenshots.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from frozen_clock import frozen_clock_env  # noqa: E402
from programs import BIN_DIR  # noqa: E402
from xterm_test import SOURCE_DIR, Xterm  # noqa: E402
from xvfb_screen import window_of, xvfb  # noqa: E402

OUTPUT_DIR = os.path.join(SOURCE_DIR, "docs", "screenshots")
# Noon: a start value whose seeds light the field.
MOMENT = "2026-01-01 12:00:00"
# For versemill, whose verses are seeded by the clock: noon again, each
# reading of the clock a fixed step later, so that the verses differ and
# still come out the same each time.
STEPPING_MOMENT = "@2026-01-01 12:00:00 i0.37"
# The waves need a few seconds to spread over the field.
SPREAD_SECONDS = 4


def save(display, window, name, size=None):
    """The window as docs/screenshots/<name>.png, scaled to `size` ("WxH")
    by the nearest pixel so that the picture stays crisp and small."""
    path = os.path.join(OUTPUT_DIR, name + ".png")
    scale = ["-filter", "point", "-resize", size] if size else []
    subprocess.run(["import", "-silent", "-window", str(window), *scale, "-strip",
                    "PNG8:" + path], env=dict(os.environ, DISPLAY=display), check=True)
    print(f"{path}: {os.path.getsize(path)} bytes")


def clock_words(moment=MOMENT):
    return [f"{k}={v}" for k, v in frozen_clock_env(moment).items()]


def cellwave_window(display):
    env = dict(os.environ, DISPLAY=display, **frozen_clock_env(MOMENT))
    program = subprocess.Popen([os.path.join(BIN_DIR, "cellwave")], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        window_id = window_of(program, display, "cellwave")
        time.sleep(SPREAD_SECONDS)
        save(display, window_id, "cellwave_window", "640x480")
    finally:
        program.terminate()
        program.wait(timeout=10)


def in_xterm(display, name, columns, rows, command, keys=(), settle=1.0, workdir=None):
    """One program in an xterm of columns x rows, `keys` typed, then a shot."""
    terminal = Xterm(display, columns, rows, command, workdir or tempfile.gettempdir())
    try:
        time.sleep(settle)
        for key in keys:
            terminal.xdotool("key", key)
            time.sleep(0.2)
        terminal.settled_shot()
        save(display, terminal.window, name)
    finally:
        terminal.close()


def main():
    os.makedirs(OUTPUT_DIR, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="screenshots-")
    try:
        shutil.copy(os.path.join(SOURCE_DIR, "versemill", "data", "haiku.dat"), workdir)
        with xvfb("1600x1200x24") as display:
            cellwave_window(display)
            # xterm's own TERM=xterm has 8 colours in terminfo; it shows 256.
            in_xterm(display, "cellwave_terminal", 160, 50,
                     ["env", "-u", "DISPLAY", "TERM=xterm-256color", *clock_words(),
                      os.path.join(BIN_DIR, "cellwave")], settle=SPREAD_SECONDS)
            in_xterm(display, "versemill", 80, 25,
                     ["env", "COLORTERM=truecolor", *clock_words(STEPPING_MOMENT),
                      os.path.join(BIN_DIR, "versemill")],
                     keys=("a", "b", "c", "d"), workdir=workdir)
            # Silent: the note that there is no sound goes to standard error.
            in_xterm(display, "tuneplay", 80, 25,
                     ["sh", "-c", 'COLORTERM=truecolor SDL_AUDIODRIVER=none-such "$0" 2>/dev/null',
                      os.path.join(BIN_DIR, "tuneplay")])
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
