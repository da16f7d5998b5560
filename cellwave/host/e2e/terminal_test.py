"""cellwave in a terminal (tmux, no display), as a person sees it: the field
in half blocks where it belongs, black around it, only palette colours (RGB
or their nearest of 256); at most 70 frames a second and no far fewer; a key
ends it with exit code 0, nothing of the key is left over, and the terminal
is left exactly as it was. (Signals, stops and the other ways out are in the
table of common/e2e/ways_out_test.py.)"""

import os
import shlex
import sys
import time

# The helpers the end-to-end tests share live in testing/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

from cellwave_e2e import (FIELD_HEIGHT, FIELD_LEFT, FIELD_TOP, FIELD_WIDTH, FIXED_TIME_ENV,  # noqa: E402
                          PROGRAM, check, half_pixels, nearest256, palette_rgb, wait_for)
from job_shell import JobShell  # noqa: E402 (found through the path cellwave_e2e sets)
from pane_capture import parse_capture  # noqa: E402

COLUMNS, ROWS = 200, 60
END_OF_FRAME = b"\x1b[?2026l"
# Frames are paced at 70 a second and sent only when the terminal has taken
# the one before; tmux takes 35 or more a second here even in 24-bit colour.
# A pacer that waited ten times too long, or a frame a second, stays below.
RATE_WINDOW, PACED_FLOOR = 0.5, 20


def read(path):
    with open(path, "rb") as f:
        return f.read()


def frame_rates(session, stream, seconds=5.0):
    """The frame rate over the whole time and the best over one window of
    it. A busy machine can take the terminal's or the program's time slices
    in some windows, but paced frames show in full in at least one."""
    session.pipe_output(stream)
    began = time.monotonic()
    counts = []
    while time.monotonic() - began < seconds:
        time.sleep(RATE_WINDOW)
        counts.append(read(stream).count(END_OF_FRAME) if os.path.exists(stream) else 0)
    took = time.monotonic() - began
    session.stop_pipe()
    best = max(b - a for a, b in zip([0] + counts, counts)) / RATE_WINDOW
    return counts[-1] / took, best


def check_restored(shell):
    check(shell.file("stty.after") == shell.file("stty.before"),
          "terminal settings differ after the run")
    check(shell.server.query("#{alternate_on}") == "0", "still on the alternate screen")
    check(shell.server.query("#{cursor_flag}") == "1", "cursor still hidden")
    prompt = wait_for(shell.prompt_cells, 3, "the shell's prompt after the run")
    check(all(cell.plain() for cell in prompt), "colours not reset after the run: %r" % prompt)


def expected_lit(columns, rows):
    """Where in the terminal, in pixels (left, top, right, bottom), the
    field's interior shows: the picture is 320 x 100 cells of two pixels,
    the part around its centre that fits is shown, centred."""
    shown_columns, shown_rows = min(columns, 320), min(rows, 100)
    picture_column, picture_row = (320 - shown_columns) // 2, (100 - shown_rows) // 2
    screen_column, screen_row = (columns - shown_columns) // 2, (rows - shown_rows) // 2
    left = max(FIELD_LEFT + 1, picture_column)
    right = min(FIELD_LEFT + FIELD_WIDTH - 2, picture_column + shown_columns - 1)
    top = max(FIELD_TOP + 1, 2 * picture_row)
    bottom = min(FIELD_TOP + FIELD_HEIGHT - 2, 2 * (picture_row + shown_rows) - 1)
    return [left - picture_column + screen_column, top - 2 * picture_row + 2 * screen_row,
            right - picture_column + screen_column, bottom - 2 * picture_row + 2 * screen_row]


def check_picture(columns, rows, colours, black, captures):
    """Every cell is a half block, full block or blank in palette colours;
    outside the field all is black, and over the captures the lit pixels
    fill the field's interior, or what of it fits (its outermost cells are
    always 0)."""
    lit = [columns, 2 * rows, -1, -1]  # in pixels: left, top, right, bottom
    for capture in captures:
        cells = parse_capture(capture)
        for row in range(rows):
            check(len(cells[row]) == columns, "row %d has %d cells" % (row, len(cells[row])))
            for column in range(columns):
                for half, colour in enumerate(half_pixels(cells[row][column])):
                    check(colour in colours, "row %d column %d: colour %r not in the palette" %
                          (row, column, colour))
                    if colour != black:
                        y = 2 * row + half
                        lit = [min(lit[0], column), min(lit[1], y), max(lit[2], column),
                               max(lit[3], y)]
    expected = expected_lit(columns, rows)
    check(lit == expected, "lit pixels span %s, expected the field's interior %s" %
          (lit, expected))


def rgb(colour):
    return ("rgb", (colour[0] << 16) | (colour[1] << 8) | colour[2])


def run_and_quit(colorterm, display=None, columns=COLUMNS, rows=ROWS):
    palette = palette_rgb()
    if colorterm:
        colours, black = {rgb(c) for c in palette}, rgb((0, 0, 0))
    else:
        colours = {("ansi", nearest256(c)) for c in palette}
        black = ("ansi", nearest256((0, 0, 0)))
    env = {"COLORTERM": colorterm, "DISPLAY": display}
    # The frozen clock for the program only, not for tmux or the shell.
    command = "env %s %s" % (" ".join("%s=%s" % (k, shlex.quote(v))
                                      for k, v in FIXED_TIME_ENV.items()),
                             shlex.quote(PROGRAM))
    with JobShell(columns, rows, env=env, prefix="cellwave-e2e-") as shell:
        shell.start(command)
        wait_for(lambda: shell.server.query("#{alternate_on}") == "1", 10,
                 "the program to take the terminal")
        time.sleep(3)  # the waves spread to the field's edges
        captures = []
        for _ in range(3):
            captures.append(shell.server.capture())
            time.sleep(0.3)
        check_picture(columns, rows, colours, black, captures)

        rate, best = frame_rates(shell.server, shell.path("stream"))
        check(rate <= 71, "%.1f frames a second" % rate)
        check(best >= PACED_FLOOR, "at best %.1f frames a second in %.1f s" %
              (best, RATE_WINDOW))

        # An escape sequence (cursor up) is one key, taken whole: were any
        # of it left, the shell's next line would not run.
        since = time.monotonic()
        shell.server.keys("Up")
        check(shell.gone(10), "still running after a key")
        took = time.monotonic() - since
        status = shell.finish()
        check(status == 0, "exit code %r, or input left over for the shell" % status)
        check_restored(shell)
        print("%dx%d, %s colours%s: field in place, %.1f frames a second, "
              "at best %.0f a second over %.1f s, ended %.2f s after a key" %
              (columns, rows, "RGB" if colorterm else "256",
               " (display %s unusable)" % display if display else "", rate, best, RATE_WINDOW,
               took))


def main():
    run_and_quit("truecolor")
    run_and_quit(None, display=":99999")
    run_and_quit("truecolor", columns=80, rows=24)  # smaller than the field: its middle
    print("PASS")


if __name__ == "__main__":
    main()
