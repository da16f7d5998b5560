"""cellwave in a terminal (tmux, no display), as a person sees it: the field
in half blocks where it belongs, black around it, only palette colours (RGB
or their nearest of 256); at most 70 frames a second; a key ends it with exit
code 0, and the terminal is left exactly as it was, also after SIGTERM,
SIGINT and SIGHUP."""

import os
import shlex
import signal
import time

from cellwave_e2e import (FIELD_HEIGHT, FIELD_LEFT, FIELD_TOP, FIELD_WIDTH, FIXED_TIME_ENV,
                          PROGRAM, check, environment, half_pixels,
                          nearest256, palette_rgb, parse_capture, temporary_directory, tmux,
                          wait_for)

COLUMNS, ROWS = 200, 60
END_OF_FRAME = b"\x1b[?2026l"
# Frames are paced at 70 a second and sent only when the terminal has taken
# the one before; tmux takes 35 or more a second here even in 24-bit colour.
# A pacer that waited ten times too long, or a frame a second, stays below.
RATE_WINDOW, PACED_FLOOR = 0.5, 20

# The pane runs the program between two snapshots of the terminal settings,
# then reads whatever input is left over and stays open to be looked at.
PANE_SCRIPT = """
stty -g > {dir}/before
{command}
echo $? > {dir}/exit
stty -g > {dir}/after
stty -icanon min 0 time 2; dd bs=64 count=1 2>/dev/null > {dir}/leftover
stty "$(cat {dir}/before)"
printf 'after\\n'
exec sleep 600
"""


def frame_rates(session, stream, seconds=5.0):
    """The frame rate over the whole time and the best over one window of
    it. A busy machine can take the terminal's or the program's time slices
    in some windows, but paced frames show in full in at least one."""
    session.run("pipe-pane", "-o", "cat > " + shlex.quote(stream))
    began = time.monotonic()
    counts = []
    while time.monotonic() - began < seconds:
        time.sleep(RATE_WINDOW)
        counts.append(read(stream).count(END_OF_FRAME) if os.path.exists(stream) else 0)
    took = time.monotonic() - began
    session.run("pipe-pane")
    best = max(b - a for a, b in zip([0] + counts, counts)) / RATE_WINDOW
    return counts[-1] / took, best


def start(directory, command, env, columns=COLUMNS, rows=ROWS):
    script = PANE_SCRIPT.format(dir=directory, command=command)
    return tmux(columns, rows, "sh -c " + shlex.quote(script), env)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_until_running(session):
    wait_for(lambda: session.query("#{alternate_on}") == "1", 10,
             "the program to take the terminal")


def wait_until_ended(session, directory):
    wait_for(lambda: os.path.exists(os.path.join(directory, "after")) and
             "after" in session.capture(), 10, "the program to end")


def check_restored(session, directory):
    check(read(directory + "/before") == read(directory + "/after"),
          "terminal settings differ after the run")
    check(session.query("#{alternate_on}") == "0", "still on the alternate screen")
    check(session.query("#{cursor_flag}") == "1", "cursor still hidden")
    rows = parse_capture(session.capture())
    line = [row for row in rows if "".join(c[0] for c in row).startswith("after")]
    check(line, "the shell's output after the run is missing")
    check(all(fg == "default" and bg == "default" for _, fg, bg in line[0][:5]),
          "colours not reset after the run: %r" % (line[0][:5],))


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


def run_and_quit(colorterm, display=None, columns=COLUMNS, rows=ROWS):
    palette = palette_rgb()
    if colorterm:
        colours, black = set(palette), (0, 0, 0)
    else:
        colours, black = {nearest256(rgb) for rgb in palette}, nearest256((0, 0, 0))
    with temporary_directory() as directory:
        env = environment(COLORTERM=colorterm, DISPLAY=display)
        # The frozen clock for the program only, not for tmux.
        command = "env %s %s" % (" ".join("%s=%s" % (k, shlex.quote(v))
                                          for k, v in FIXED_TIME_ENV.items()),
                                 shlex.quote(PROGRAM))
        with start(directory, command, env, columns, rows) as session:
            wait_until_running(session)
            time.sleep(3)  # the waves spread to the field's edges
            captures = []
            for _ in range(3):
                captures.append(session.capture())
                time.sleep(0.3)
            check_picture(columns, rows, colours, black, captures)

            rate, best = frame_rates(session, os.path.join(directory, "stream"))
            check(rate <= 71, "%.1f frames a second" % rate)
            check(best >= PACED_FLOOR, "at best %.1f frames a second in %.1f s" %
                  (best, RATE_WINDOW))

            # An escape sequence (cursor up) is one key, taken whole.
            since = time.monotonic()
            session.run("send-keys", "Up")
            wait_until_ended(session, directory)
            took = time.monotonic() - since
            check(read(directory + "/exit").strip() == b"0", "exit code %r" %
                  read(directory + "/exit"))
            check(read(directory + "/leftover") == b"", "input left over: %r" %
                  read(directory + "/leftover"))
            check_restored(session, directory)
            print("%dx%d, %s colours%s: field in place, %.1f frames a second, "
                  "at best %.0f a second over %.1f s, ended %.2f s after a key" %
                  (columns, rows, "RGB" if colorterm else "256",
                   " (display %s unusable)" % display if display else "", rate, best, RATE_WINDOW,
                   took))


def signal_restores(signal_number):
    with temporary_directory() as directory:
        with start(directory, shlex.quote(PROGRAM), environment()) as session:
            wait_until_running(session)
            time.sleep(0.5)
            shell = session.query("#{pane_pid}")
            children = read("/proc/%s/task/%s/children" % (shell, shell)).split()
            check(len(children) == 1, "the pane's shell runs %r" % children)
            os.kill(int(children[0]), signal_number)
            wait_until_ended(session, directory)
            code = int(read(directory + "/exit"))
            check(code == 128 + signal_number, "exit status %d after %s" %
                  (code, signal.Signals(signal_number).name))
            check_restored(session, directory)
            print("%s: terminal restored" % signal.Signals(signal_number).name)


def main():
    run_and_quit("truecolor")
    run_and_quit(None, display=":99999")
    run_and_quit("truecolor", columns=80, rows=24)  # smaller than the field: its middle
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal_restores(number)
    print("PASS")


if __name__ == "__main__":
    main()
