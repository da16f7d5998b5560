"""cellwave as a screensaver under Xvfb: it draws into a window the test
made (as a daemon does), named by --window-id, -window-id or
XSCREENSAVER_WINDOW, or into the root window with --root. Screenshots show
a frame of the core's own run, scaled and centred in 4:3 on black, also
after the window is resized; SIGTERM, SIGINT or the window's end stop it
with exit code 0, the window left alive. A start value that stays black
starts again after 10 s, and only in this mode."""

import ctypes
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cellwave_e2e import (FIXED_TIME_ENV, PROGRAM, Screenshot, check, environment,  # noqa: E402
                          fail, find_window, frozen_clock_env, wait_for, xvfb)
from window_test import letterbox, stop  # noqa: E402

PICTURE_TOOL = os.path.join(os.path.dirname(PROGRAM), "..", "tools", "cellwave_picture")
# FIXED_TIME_ENV's noon is start value 89. Six ticks later, 95 places no
# seed that survives; 96, the one after it, does.
NOON_TICK = 89
BLACK_CLOCK_ENV = frozen_clock_env("2026-01-01 12:00:00.35")
AFTER_BLACK_TICK = 96
BLACK = (0, 0, 0)
WHITE = 0xFFFFFF


class X11:
    """The test's own connection, which makes, resizes and ends windows the
    way a screensaver daemon does."""

    def __init__(self, display):
        lib = ctypes.cdll.LoadLibrary("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint,
                                      ctypes.c_uint]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.connection = lib.XOpenDisplay(display.encode())
        check(self.connection, "cannot open " + display)
        self.root = lib.XDefaultRootWindow(self.connection)

    def window(self, width, height):
        """A mapped window of this size with a white background, so that
        the black around the picture is cellwave's."""
        window = self.lib.XCreateSimpleWindow(self.connection, self.root, 0, 0, width, height, 0,
                                              0, WHITE)
        self.lib.XMapWindow(self.connection, window)
        self.lib.XSync(self.connection, 0)
        return window

    def resize(self, window, width, height):
        self.lib.XResizeWindow(self.connection, window, width, height)
        self.lib.XSync(self.connection, 0)

    def destroy(self, window):
        self.lib.XDestroyWindow(self.connection, window)
        self.lib.XSync(self.connection, 0)

    def close(self):
        self.lib.XCloseDisplay(self.connection)


def window_exists(display, window):
    return subprocess.run(["xwininfo", "-id", str(window)], env=dict(os.environ, DISPLAY=display),
                          capture_output=True).returncode == 0


def frame_hashes(tick, count=4200):
    """The hash of each of the first `count` frames of the core's run from
    this start value (a minute at 70 a second), by generation."""
    lines = subprocess.run([PICTURE_TOOL, "hashes", str(tick), str(count)], check=True,
                           capture_output=True, text=True).stdout.split()
    return {value: generation for generation, value in enumerate(lines, 1)}


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % value


def picture_problems(shot, width, height, hashes):
    """What is wrong with the screenshot as the core's frame scaled into the
    4:3 rectangle of a width x height window on black; [] when nothing, and
    then the generation it shows as the last item's stand-in (an int)."""
    if (shot.width, shot.height) != (width, height):
        return ["window is %dx%d, expected %dx%d" % (shot.width, shot.height, width, height)]
    x0, y0, w, h = letterbox(width, height)
    columns = [(2 * x + 1) * 320 // (2 * w) for x in range(w)]
    frame = [[None] * 320 for _ in range(200)]
    problems = []
    for y in range(height):
        row = shot.rows[y]
        inside = y0 <= y < y0 + h
        source_row = frame[(2 * (y - y0) + 1) * 200 // (2 * h)] if inside else None
        for x in range(width):
            colour = shot.colour_of[row[x]]
            if not inside or not x0 <= x < x0 + w:
                if colour != BLACK:
                    return ["pixel (%d, %d) outside the picture %s is %s, not black" %
                            (x, y, (x0, y0, w, h), colour)]
                continue
            source = columns[x - x0]
            if source_row[source] is None:
                source_row[source] = colour
            elif source_row[source] != colour:
                return ["pixel (%d, %d) differs from the others of its frame pixel" % (x, y)]
    if any(None in row for row in frame):
        problems.append("frame pixels with no window pixel")
        return problems
    digest = fnv1a(bytes(channel for row in frame for pixel in row for channel in pixel))
    if digest not in hashes:
        return ["the picture in %s is no frame of the core's run" % ((x0, y0, w, h),)]
    return [hashes[digest]]


def shows_core_frame(display, window, width, height, hashes, timeout=5):
    """Waits until a screenshot shows a frame of the run, scaled and centred;
    the generation it showed and when that screenshot was done."""
    deadline = time.monotonic() + timeout
    while True:
        found = picture_problems(Screenshot(display, window), width, height, hashes)
        done = time.monotonic()
        if isinstance(found[0], int):
            x, y, w, h = letterbox(width, height)
            print("%dx%d: generation %d at %s, %dx%d, black around" %
                  (width, height, found[0], (x, y), w, h))
            return found[0], done
        if time.monotonic() > deadline:
            fail("%dx%d: %s" % (width, height, found[0]))
        time.sleep(0.1)


def start(display, arguments=(), clock=FIXED_TIME_ENV, **env):
    return subprocess.Popen([PROGRAM] + list(arguments),
                            env=environment(DISPLAY=display, **clock, **env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


def expect_clean_end(process, since, what):
    try:
        code = process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        stop(process)
        fail("still running 5 s after " + what)
    took = time.monotonic() - since
    stderr = process.stderr.read()
    check(code == 0, "exit code %d after %s (%r)" % (code, what, stderr))
    check(stderr == b"", "unexpected stderr after %s: %r" % (what, stderr))
    print("%s: exit code 0 after %.3f s" % (what, took))


def check_window_id(display, x11, hashes, arguments, env, ending):
    """One run in a window of the test's, resized once, ended by `ending`."""
    window = x11.window(653, 411)  # wider than 4:3: bars left and right
    run_arguments = [a.replace("ID", hex(window)) for a in arguments]
    run_env = {k: v.replace("ID", str(window)) for k, v in env.items()}
    started = time.monotonic()
    process = start(display, run_arguments, **run_env)
    try:
        first, _ = shows_core_frame(display, window, 653, 411, hashes)
        x11.resize(window, 401, 517)  # taller: bars above and below
        later, done = shows_core_frame(display, window, 401, 517, hashes)
        # Paced: never more than 70 generations a second since the start
        # (one more for where in its 1/70 s a frame is caught); a busy
        # machine may show fewer, but the picture moves on.
        most = 70 * (done - started) + 1
        check(first < later <= most, "generations %d, then %d, %.2f s after the start (at most "
              "%.0f at 70 a second)" % (first, later, done - started, most))
        since = time.monotonic()
        if ending == "destroy":
            x11.destroy(window)
            expect_clean_end(process, since, "the window's end")
            return
        process.send_signal(ending)
        expect_clean_end(process, since, signal.Signals(ending).name)
        check(window_exists(display, window), "the window is gone after " +
              signal.Signals(ending).name)
        print("the window is still there")
        x11.destroy(window)
    finally:
        stop(process)


def check_restart_after_black(display, x11):
    """From a start value that stays black: the screensaver shows black for
    10 s, then the run from the next start value; the own window of a plain
    run from the same value stays black."""
    hashes = frame_hashes(AFTER_BLACK_TICK)
    window = x11.window(480, 360)
    plain = start(display, clock=BLACK_CLOCK_ENV)
    started = time.monotonic()
    saver = start(display, ["--window-id", str(window)], clock=BLACK_CLOCK_ENV)
    try:
        plain_window = find_window(display, plain)
        # Beside the saver's window, so that neither hides the other.
        subprocess.run(["xdotool", "windowmove", str(plain_window), "600", "0"],
                       env=dict(os.environ, DISPLAY=display), check=True)
        # Once cellwave has painted the window black, every screenshot taken
        # wholly before 10 s from the start is black.
        wait_for(lambda: Screenshot(display, window).colours() == {BLACK}, 5,
                 "the saver's window to turn black")
        black_shots = 0
        while True:
            taken = time.monotonic()
            shot = Screenshot(display, window)
            done = time.monotonic()
            if done - started >= 10:
                break
            check(shot.colours() == {BLACK},
                  "lit %.2f s after the start, before 10 s" % (taken - started))
            black_shots += 1
            time.sleep(0.5)
        check(black_shots >= 10, "only %d screenshots in the first 10 s" % black_shots)
        generation, _ = shows_core_frame(display, window, 480, 360, hashes, timeout=10)
        lit = time.monotonic() - started
        print("black in %d screenshots until 10 s; lit by %.2f s (generation %d of start value "
              "%d)" % (black_shots, lit, generation, AFTER_BLACK_TICK))
        # The plain run's window, with the same start value, is still black.
        shot = Screenshot(display, plain_window)
        check(shot.colours() == {BLACK}, "the plain run's window lit up after %.1f s" %
              (time.monotonic() - started))
        print("the plain run's own window is still black")
        since = time.monotonic()
        saver.send_signal(signal.SIGTERM)
        expect_clean_end(saver, since, "SIGTERM after the new start")
    finally:
        stop(saver)
        stop(plain)


def check_root(hashes):
    with xvfb("700x433x24") as display:
        x11 = X11(display)
        try:
            process = start(display, ["--root"])
            try:
                shows_core_frame(display, x11.root, 700, 433, hashes)
                since = time.monotonic()
                process.send_signal(signal.SIGTERM)
                expect_clean_end(process, since, "SIGTERM on the root window")
            finally:
                stop(process)
        finally:
            x11.close()


def check_refusals(display):
    """A window id that is no window or no number: one line, no window of
    its own."""
    for arguments, env, status, words in (
            (["--window-id", "0x7fffff0"], {}, 1, "there is no window 0x7fffff0"),
            (["-window-id", "zero"], {}, 2, "-window-id is not a window id: \"zero\""),
            ([], {"XSCREENSAVER_WINDOW": "nothing"}, 2,
             "XSCREENSAVER_WINDOW is not a window id: \"nothing\"")):
        process = start(display, arguments, **env)
        try:
            code = process.wait(timeout=10)
        finally:
            stop(process)
        stderr = process.stderr.read().decode()
        check(code == status, "%s: exit code %d, expected %d" % (arguments or env, code, status))
        check(stderr == "cellwave: %s\n" % words, "%s: stderr %r" % (arguments or env, stderr))
        print("%s: %r, exit code %d" % (arguments or env, stderr.strip(), code))


def main():
    hashes = frame_hashes(NOON_TICK)
    with xvfb("1600x900x24") as display:
        x11 = X11(display)
        try:
            check_window_id(display, x11, hashes, ["--window-id", "ID"], {}, signal.SIGTERM)
            check_window_id(display, x11, hashes, ["-window-id", "ID"], {}, signal.SIGINT)
            check_window_id(display, x11, hashes, [], {"XSCREENSAVER_WINDOW": "ID"},
                            signal.SIGTERM)
            # As xscreensaver runs its hacks: -root, and the window in the
            # variable standing in for the root window.
            check_window_id(display, x11, hashes, ["-root"], {"XSCREENSAVER_WINDOW": "ID"},
                            "destroy")
            check_refusals(display)
            check_restart_after_black(display, x11)
        finally:
            x11.close()
    check_root(hashes)
    print("PASS")


if __name__ == "__main__":
    main()
