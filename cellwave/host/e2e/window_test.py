"""cellwave under Xvfb, as a person sees it: the window's screenshot shows
the field where the 4:3 letterbox puts it, black all around and only palette
colours; it follows resizing; a key or closing the window ends the run with
exit code 0 at once."""

import ctypes
import math
import os
import subprocess
import sys
import time

# The helpers the end-to-end tests share live in testing/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

from cellwave_e2e import (FIELD_HEIGHT, FIELD_LEFT, FIELD_TOP, FIELD_WIDTH, FIXED_TIME_ENV,  # noqa: E402
                          PROGRAM, Screenshot, check, environment,
                          find_window, palette_rgb, wait_for, xvfb)
from processor_waits import ProcessorWaits  # noqa: E402 (common/e2e, through cellwave_e2e)

PALETTE = set(palette_rgb())
NO_KEY_PRESS = ("Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R",
                "ISO_Level3_Shift", "Caps_Lock", "Num_Lock", "Scroll_Lock", "Super_L",
                "Super_R", "Menu")
BLACK = (0, 0, 0)


def letterbox(width, height):
    """The 4:3 picture's rectangle in a window of this size."""
    if width * 3 > height * 4:
        w, h = round(height * 4 / 3), height
    else:
        w, h = width, round(width * 3 / 4)
    return (width - w) // 2, (height - h) // 2, w, h


def lit_box(shot):
    """The smallest box holding every non-black pixel, after checking that
    every pixel is a palette colour."""
    strange = shot.colours() - PALETTE
    check(not strange, "colours outside the palette: %s" % sorted(strange)[:5])
    black = {word for word, colour in shot.colour_of.items() if colour == BLACK}
    left, top, right, bottom = shot.width, shot.height, -1, -1
    for y, row in enumerate(shot.rows):
        lit = [x for x, word in enumerate(row) if word not in black]
        if lit:
            left, right = min(left, lit[0]), max(right, lit[-1])
            top, bottom = min(top, y), max(bottom, y)
    return left, top, right, bottom


def check_picture(display, window, width, height, shots=3):
    """The field's lit cells fill its interior (its outermost cells stay 0)
    and nothing outside the field is lit."""
    x, y, w, h = letterbox(width, height)
    sx, sy = w / 320, h / 200
    field = (x + FIELD_LEFT * sx, y + FIELD_TOP * sy,
             x + (FIELD_LEFT + FIELD_WIDTH) * sx, y + (FIELD_TOP + FIELD_HEIGHT) * sy)
    interior = (field[0] + sx, field[1] + sy, field[2] - sx, field[3] - sy)
    union = [width, height, -1, -1]
    for _ in range(shots):
        shot = Screenshot(display, window)
        check((shot.width, shot.height) == (width, height),
              "window is %dx%d, expected %dx%d" % (shot.width, shot.height, width, height))
        left, top, right, bottom = lit_box(shot)
        check(right >= 0, "nothing lit in the window")
        check(left >= math.floor(field[0]) and top >= math.floor(field[1]) and
              right < math.ceil(field[2]) and bottom < math.ceil(field[3]),
              "lit pixels %s outside the field %s" % ((left, top, right, bottom), field))
        union = [min(union[0], left), min(union[1], top), max(union[2], right),
                 max(union[3], bottom)]
        time.sleep(0.3)
    # One pixel either way for how the renderer rounds the scaled edges.
    got = (union[0], union[1], union[2] + 1, union[3] + 1)
    check(all(abs(g - e) <= 1.5 for g, e in zip(got, interior)),
          "lit area %s, expected the field's interior %s" % (got, interior))
    print("picture at %s in %dx%d: field interior lit at %s" % ((x, y, w, h), width, height, got))


def xdotool(display, *args):
    subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display), check=True)


def resize(display, window, width, height):
    # At the screen's corner, so that the whole window can be read back.
    xdotool(display, "windowmove", str(window), "0", "0")
    xdotool(display, "windowsize", str(window), str(width), str(height))
    def resized():
        shot = Screenshot(display, window)
        return (shot.width, shot.height) == (width, height)
    wait_for(resized, 5, "the window to take %dx%d" % (width, height))
    time.sleep(0.2)


def close_window(display, window):
    """What a window manager's close button does: WM_DELETE_WINDOW."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs

    connection = x11.XOpenDisplay(display.encode())
    check(connection, "cannot open " + display)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def expect_prompt_exit(process, since, waits, what):
    """The program ends with 0 within a second of `since`, not counting the
    time its main thread (which reads the key and ends) waited for a
    processor (`waits`, sampling it since then)."""
    try:
        code = process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        stop(process)
        check(False, "still running 5 s after " + what)
    elapsed = time.monotonic() - since
    took = elapsed - waits.stop().main
    check(code == 0, "exit code %d after %s" % (code, what))
    check(took < 1.0, "took %.2f s to end after %s (%.2f s with its waits for a processor)" % (
        took, what, elapsed))
    stderr = process.stderr.read()
    check(stderr == b"", "unexpected stderr: %r" % stderr)
    print("%s: exit code 0 after %.3f s, %.3f s with its waits for a processor" % (
        what, took, elapsed))


def start(display):
    return subprocess.Popen([PROGRAM], env=environment(DISPLAY=display, **FIXED_TIME_ENV),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


def stop(process):
    if process.poll() is None:
        process.kill()
        process.wait()


def main():
    with xvfb() as display:
        process = start(display)
        try:
            window = find_window(display, process)
            time.sleep(3)  # the waves spread to the field's edges
            check_picture(display, window, 960, 720)
            resize(display, window, 1280, 720)  # wider: bars left and right
            check_picture(display, window, 1280, 720, shots=1)
            resize(display, window, 700, 900)  # taller: bars above and below
            check_picture(display, window, 700, 900, shots=1)
            check(process.poll() is None, "the program ended before the key")
            # Modifier and lock keys put nothing in a PC's keyboard queue:
            # alone, as when Alt-Tab leaves the window, they end nothing.
            for name in NO_KEY_PRESS:
                xdotool(display, "keydown", "--window", str(window), name)
                time.sleep(0.1)
                check(process.poll() is None, "the program ended on " + name)
                xdotool(display, "keyup", "--window", str(window), name)
            print("%d modifier and lock keys alone: still running" % len(NO_KEY_PRESS))
            # Only the press: the program closes its window at once, before
            # xdotool could send the release to it.
            waits = ProcessorWaits(process.pid)
            waits.start()
            since = time.monotonic()
            xdotool(display, "keydown", "--window", str(window), "x")
            expect_prompt_exit(process, since, waits, "a letter")
            # Held, the key would repeat into the next run's window.
            xdotool(display, "keyup", "x")
        finally:
            stop(process)

        process = start(display)
        try:
            window = find_window(display, process)
            time.sleep(0.5)
            waits = ProcessorWaits(process.pid)
            waits.start()
            since = time.monotonic()
            close_window(display, window)
            expect_prompt_exit(process, since, waits, "closing the window")
        finally:
            stop(process)
    print("PASS")


if __name__ == "__main__":
    main()
