"""An Xvfb server of the test's own, on a display number it picks itself,
and screenshots of a window read from `xwd` as colours by position."""

import contextlib
import os
import select
import struct
import subprocess
import time

from checklist import fail


@contextlib.contextmanager
def xvfb(size="1280x1024x24", timeout=10):
    """An Xvfb server; yields its display name, ":N"."""
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets when its last client leaves,
    # and a client that connects during the reset is turned away ("Can't
    # open display"). Between the clients a test starts one after another
    # (an xterm closed, the next one started, an xdotool search in between)
    # that happens often enough on a busy machine.
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as pipe:
            ready, _, _ = select.select([pipe], [], [], timeout)
            number = pipe.readline().strip() if ready else ""
        if not number.isdigit():
            fail(f"waited {timeout:g} s for Xvfb to give its display number, in vain")
        yield ":" + number
    finally:
        server.terminate()
        server.wait(timeout=10)


def window_of(process, display, what, timeout=60):
    """The id of the process's visible window (its last). How soon it comes
    is no part of what is tested: the wait allows for a machine busy with
    other work. An AssertionError that says why when the process ends
    first, or when no window comes in time."""
    deadline = time.monotonic() + timeout
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                               env=dict(os.environ, DISPLAY=display), capture_output=True,
                               text=True).stdout.split()
        if found:
            return int(found[-1])
        if process.poll() is not None:
            raise AssertionError(f"{what} ended with status {process.returncode} before its "
                                 "window showed")
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout:g} s for {what}'s window, in vain")
        time.sleep(0.1)


class Screenshot:
    """A window's pixels from `xwd`, as (r, g, b) by position."""

    def __init__(self, display, window):
        data = subprocess.run(["xwd", "-silent", "-id", str(window)],
                              env=dict(os.environ, DISPLAY=display),
                              capture_output=True, check=True).stdout
        fields = struct.unpack(">25I", data[:100])
        header_size, _, pixmap_format, _, width, height = fields[:6]
        byte_order, bits_per_pixel, bytes_per_line, visual_class = (
            fields[7], fields[11], fields[12], fields[13])
        masks = fields[14:17]
        colours = fields[19]
        # Depth 24 comes in 32-bit words; some xwd versions call them 24 bits.
        if pixmap_format != 2 or bits_per_pixel not in (24, 32) or bytes_per_line < 4 * width:
            raise AssertionError("unexpected XWD layout")
        # DirectColor maps each channel through the colour map; TrueColor
        # takes it as it is.
        colour_map = [struct.unpack(">IHHHBB", data[header_size + 12 * i:header_size + 12 * i + 12])
                      for i in range(colours)]
        shifts = [(m & -m).bit_length() - 1 for m in masks]
        self.width, self.height = width, height
        offset = header_size + 12 * colours
        order = "<" if byte_order == 0 else ">"
        self.rows = [struct.unpack_from(order + "%dI" % width, data, offset + y * bytes_per_line)
                     for y in range(height)]
        # A screenshot holds few distinct pixel values: each is turned into
        # a colour once.
        self.colour_of = {}
        for word in set().union(*map(set, self.rows)):
            channels = [(word & m) >> s for m, s in zip(masks, shifts)]
            if visual_class == 5 and colour_map:
                channels = [colour_map[c][1 + n] >> 8 for n, c in enumerate(channels)]
            self.colour_of[word] = tuple(channels)

    def pixel(self, x, y):
        return self.colour_of[self.rows[y][x]]

    def colours(self):
        return set(self.colour_of.values())
