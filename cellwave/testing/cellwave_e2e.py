"""What the end-to-end tests and the window measurement of cellwave share: the program, its palette
worked out afresh from the colour table, a fixed start time, its window
found on a display. Xvfb with screenshots, tmux with its screen read back
as cells and the frozen clock come from common/e2e."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common",
                                "e2e"))

from checklist import check, fail  # noqa: E402, F401 (the tests take them from here)
from frozen_clock import frozen_clock_env  # noqa: E402
from xvfb_screen import Screenshot, window_of, xvfb  # noqa: E402, F401 (the tests take them from here)

PROGRAM = os.path.join(os.environ.get("BIN_DIR", "build/bin"), "cellwave")

# A frozen wall clock makes the run the same every time: at noon the tick
# count is 786,521, start value 89, whose seeds set off waves that fill the
# field within a few seconds.
FIXED_TIME_ENV = frozen_clock_env("2026-01-01 12:00:00")

# The picture is 320 x 200 with the 160 x 100 field at columns 80-239, rows
# 50-149; the field's outermost cells never light up.
FIELD_LEFT, FIELD_TOP, FIELD_WIDTH, FIELD_HEIGHT = 80, 50, 160, 100


def palette_levels():
    """The 256 palette entries as 6-bit (red, green, blue) levels."""
    entries = []
    for i in range(256):
        k = i % 32
        ramp = i // 32
        entries.append([
            (k, k, k),
            (62 - 2 * k, 62 - 2 * k, 62),
            (0, 2 * k, 62 - 2 * k),
            (0, 62, 2 * k),
            (2 * k, 62 - 2 * k, 62 - 2 * k),
            (62, 0, 2 * k),
            (62, 2 * k, 62 - 2 * k),
            (62, 62, 32 + k),
        ][ramp])
    return entries


def level_to_8bit(level):
    # round(level * 255 / 63); the quotient is never exactly a half.
    return (level * 255 * 2 + 63) // 126


def palette_rgb():
    return [tuple(level_to_8bit(c) for c in entry) for entry in palette_levels()]


def xterm256_rgb(index):
    if index >= 232:
        g = 8 + 10 * (index - 232)
        return (g, g, g)
    cube = [0, 95, 135, 175, 215, 255]
    n = index - 16
    return (cube[n // 36], cube[n // 6 % 6], cube[n % 6])


def nearest256(rgb):
    def distance(index):
        return sum((a - b) ** 2 for a, b in zip(rgb, xterm256_rgb(index)))
    return min(range(16, 256), key=distance)


def environment(**changes):
    """The test's environment without any display, with changes (None drops)."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COLORTERM"):
        env.pop(name, None)
    env["LANG"] = "C.UTF-8"
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    fail(f"waited {timeout:g} s for {what}, in vain")


def find_window(display, process):
    """The id of the process's window, named "cellwave". Looked for by the
    process, not by the name alone: a window of a run that has just ended
    may still be on the display."""
    try:
        window = window_of(process, display, "cellwave")
    except AssertionError as error:
        fail(str(error))
    name = subprocess.run(["xdotool", "getwindowname", str(window)],
                          env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True).stdout.strip()
    check(name == "cellwave", "the window is named %r, not 'cellwave'" % name)
    return window


def half_pixels(cell):
    """The colours of a cell's upper and lower pixel (a pane_capture.Cell)."""
    glyph, foreground, background = cell.char, cell.fg, cell.bg
    if glyph == "\u2580":
        return foreground, background
    if glyph == "\u2584":
        return background, foreground
    if glyph == "\u2588":
        return foreground, foreground
    if glyph == " ":
        return background, background
    fail("unexpected glyph %r in the picture" % glyph)

