"""The three programs on a terminal without colour (TERM=dumb) and in a
locale without UTF-8 (LANG=C), each once, and keys typed after the one
that ends tuneplay reaching the shell as typed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from checklist import Checklist  # noqa: E402
from frozen_clock import frozen_clock_env  # noqa: E402
from job_shell import JobShell, alive, wait_until  # noqa: E402
from pane_capture import colour_sequences, parse_capture  # noqa: E402
from program_pane import ProgramPane  # noqa: E402
from programs import CELLWAVE, PROGRAMS, TUNEPLAY, VERSEMILL  # noqa: E402

# The script's checks, printed as made and counted for its exit status.
check = Checklist()


def run(program, settings, look):
    """Starts the program with these settings (in a quiet pane: it may end at
    once), lets it draw, hands the pane and what was written to `look`,
    then ends it with its end key."""
    with ProgramPane(program.command(**settings), prefix="capabilities-", go=False) as pane:
        output = pane.path("output")
        pane.server.pipe_output(output)
        pane.go()
        pid = pane.pid()
        # Once it has drawn (or ended), a moment more for all it writes.
        wait_until(lambda: not alive(pid) or program.on_screen(pane), 30)
        time.sleep(1.5)
        pane.server.stop_pipe()
        with open(output, "rb") as f:
            written = f.read()
        look(pane, pid, written)
        if alive(pid):
            pane.server.keys(program.end_key)
            wait_until(lambda: not alive(pid), 5)
        if alive(pid):
            os.kill(pid, 9)
        pane.wait_status()  # the quiet script's last files are written


def no_colour(program):
    def look(pane, pid, written):
        ended_with_message = not alive(pid) and any(
            row.startswith(program.name + ": ") for row in pane.server.text())
        sequences = colour_sequences(written)
        check(not sequences or ended_with_message,
              f"{program.name}, TERM=dumb: no colour sequences ({sequences[:3]}) "
              "or a message that says why it cannot run")
    run(program, {"TERM": "dumb", "COLORTERM": None}, look)


def ascii_only(program, more, **settings):
    def look(pane, pid, written):
        foreign = sorted({b for b in written if b >= 0x80})
        check(not foreign, f"{program.name}, LANG=C: only ASCII written "
              f"(found {[hex(b) for b in foreign[:5]]})")
        more(pane)
    run(program, {"LANG": "C", "LC_ALL": "C", **settings}, look)


def cellwave_field_shows(pane):
    def lit():
        rows = parse_capture(pane.server.capture(), 80)
        return sum(1 for row in rows for cell in row
                   if cell.bg not in (None, ("ansi", 0), ("ansi", 16), ("rgb", 0)))
    # Its first frames may come late on a busy machine.
    wait_until(lambda: lit() > 20, 10)
    cells = lit()
    check(cells > 20, f"cellwave, LANG=C: its field still shows ({cells} cells lit)")


def text_shows(name, text):
    def look(pane):
        check(any(text in row for row in pane.server.text()),
              f"{name}, LANG=C: {text!r} on the screen")
    return look


def typed_after_the_end_key_reaches_the_shell():
    with JobShell(80, 25, prefix="capabilities-") as shell:
        shell.start(TUNEPLAY.command())
        time.sleep(1)
        shell.server.type("abc")
        check(shell.gone(5), "tuneplay, abc typed: a ends it")
        # The shell's line begins with what is left, "bc": with "_left=$?"
        # typed after it, it is an assignment to bc_left, which holds the
        # exit status only when "bc" came first as typed.
        status = shell.finish("_left=$?; (exit $bc_left); ")
        check(status == 97, f"tuneplay, abc typed: exit status 97, and bc reached the shell "
              f"as typed (status read back: {status})")


def main():
    for program in PROGRAMS:
        no_colour(program)
    # cellwave's picture follows from the wall clock: 1 start value in 28
    # places no seed that lives, and its field stays black. The clock stands
    # at a moment whose seeds fill the field within a few seconds.
    ascii_only(CELLWAVE, cellwave_field_shows, **frozen_clock_env("2026-01-01 12:00:00"))
    ascii_only(VERSEMILL, text_shows("versemill", "THE VERSEMILL"))
    ascii_only(TUNEPLAY, text_shows("tuneplay", "Happy New Year!"))
    typed_after_the_end_key_reaches_the_shell()
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
