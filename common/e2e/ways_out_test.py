"""Every way out of the three programs against what must hold after it: the
terminal settings as before (stty -g), the normal screen, the cursor shown,
the colours reset, the exit status, and the program gone. Each case runs in
a `dash -i` pane of its own; several run at once. The matrix as measured is
printed at the end."""

import os
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from job_shell import JobShell, alive, process_state, wait_until  # noqa: E402
from programs import CELLWAVE, PROGRAMS, TUNEPLAY, VERSEMILL  # noqa: E402

S = signal.Signals


def by_signal(number):
    return 128 + number


# Each way out: its steps, then per program the exit status, and whether the
# first step leaves the program running (it is a key there) so that the end
# key ends it. A step is a tmux key ("C-c"), a signal sent from outside, or:
#   "end"     the program's end key (skipped once the program has gone)
#   "fg"      the shell's fg, where the job is stopped
#   "resize WxH"
#   "close"   the pane and its terminal go
#   "kill-stopped"  the shell's `kill %1` and a SIGCONT, as bash's kill does
WAYS = [
    ("end key", ["end"], {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 97}, ()),
    # cellwave reads Ctrl-C, Ctrl-\ and Ctrl-Z as keys; versemill's Ctrl-C is
    # its break key, its Ctrl-\ and Ctrl-Z are keys; tuneplay's Ctrl-C breaks
    # it off and Ctrl-\ is the key 28.
    ("Ctrl-C", ["C-c"], {CELLWAVE: 0, VERSEMILL: 255, TUNEPLAY: by_signal(S.SIGINT)}, ()),
    ("Ctrl-\\", ["C-\\", "end"], {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 28}, (VERSEMILL,)),
    ("SIGINT", [S.SIGINT],
     {CELLWAVE: by_signal(S.SIGINT), VERSEMILL: 255, TUNEPLAY: by_signal(S.SIGINT)}, ()),
] + [
    (sig.name, [sig], {p: by_signal(sig) for p in PROGRAMS}, ())
    for sig in (S.SIGTERM, S.SIGHUP, S.SIGQUIT, S.SIGSEGV, S.SIGBUS, S.SIGABRT)
] + [
    ("Ctrl-Z, fg, end key", ["C-z", "fg", "end"], {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 97},
     (VERSEMILL,)),
    ("SIGTSTP, fg, end key", [S.SIGTSTP, "fg", "end"], {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 97},
     ()),
    ("stopped, SIGTERM", [S.SIGTSTP, "kill-stopped"], {p: by_signal(S.SIGTERM) for p in PROGRAMS},
     ()),
    ("pane closed", ["close"], {p: None for p in PROGRAMS}, ()),
    ("resize bigger, smaller, back", ["resize 100x30", "resize 60x20", "resize 80x25", "end"],
     {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 97}, ()),
    # The shell's next line typed in the same write as the end key: the
    # program takes its one key and leaves the line to the shell.
    ("end key and the next line in one write", ["end+line"],
     {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 97}, ()),
]

# Started with `&`: the program stops before it touches the terminal, and
# the shell's terminal stays as it was (checked once it has stopped). Then:
#   "space"      a key typed, which goes to the shell's line
#   "term-cont"  SIGTERM and SIGCONT from outside, and the shell waits for it
BACKGROUND_WAYS = [
    ("&, kill %1", ["kill-stopped"], {p: by_signal(S.SIGTERM) for p in PROGRAMS}, ()),
    ("&, a key, SIGTERM, SIGCONT", ["space", "term-cont"],
     {p: by_signal(S.SIGTERM) for p in PROGRAMS}, ()),
    ("&, fg, end key", ["fg", "end"], {CELLWAVE: 0, VERSEMILL: 0, TUNEPLAY: 97}, ()),
]
BACKGROUND = {way[0] for way in BACKGROUND_WAYS}


class Case:
    def __init__(self, program, way):
        self.program = program
        self.name, self.steps, statuses, self.goes_on = way
        self.status = statuses[program]
        self.problems = []

    def check(self, condition, problem):
        """Notes the problem unless the condition holds; the condition."""
        if not condition:
            self.problems.append(problem)
        return condition


def terminal_given_back(case, shell, when):
    """What must hold whenever the program does not hold the terminal."""
    case.check(shell.server.query("#{alternate_on}") == "0", f"alternate screen on {when}")
    case.check(shell.server.query("#{cursor_flag}") == "1", f"cursor hidden {when}")


def wait_taken(case, shell, before):
    """Waits until the program has set its modes and shows its screen."""
    tty = shell.server.query("#{pane_tty}")

    def taken():
        modes = subprocess.run(["stty", "-g", "-F", tty], capture_output=True).stdout
        return modes != before and case.program.on_screen(shell)

    return case.check(wait_until(taken, 10), "the program did not take the terminal")


def run_step(case, shell, step, index):
    program = case.program
    if isinstance(step, S):
        os.kill(shell.pid, step)
    elif step == "end":
        # Only to a program that goes on: a key typed as it ends would reach
        # the shell.
        if not shell.gone(0.5):
            shell.server.keys(program.end_key)
    elif step == "fg":
        if program in case.goes_on:
            return ""
        settled = wait_until(lambda: process_state(shell.pid) in (None, "Z", "T"), 2)
        if not alive(shell.pid):
            return ""
        if settled:
            stopped = shell.write_modes("stty.stopped")
            case.check(stopped == shell.file("stty.before"),
                       "terminal settings while stopped differ from before")
            terminal_given_back(case, shell, "while stopped")
            shell.line("fg")
            wait_taken(case, shell, shell.file("stty.before"))
        else:
            case.check(False, "not stopped")
    elif step == "kill-stopped":
        case.check(shell.stopped(2), "not stopped")
        shell.line("kill %1; kill -CONT %1")
        # dash's wait returns at once for a job it still holds stopped; once
        # the job has ended it gives its status.
        shell.gone(5)
        return "wait %1; "
    elif step == "term-cont":
        os.kill(shell.pid, S.SIGTERM)
        os.kill(shell.pid, S.SIGCONT)
        shell.gone(5)
        return "wait %1; "
    elif step == "space":
        shell.server.keys("Space")
    elif step == "end+line":
        return step
    elif step == "close":
        shell.server.close_pane()
    elif step.startswith("resize "):
        columns, rows = map(int, step.split()[1].split("x"))
        shell.server.resize(columns, rows)
        time.sleep(0.4)
        case.check(shell.running(), f"ended by {step}")
    else:
        shell.server.keys(step)
    if index == 0 and program in case.goes_on:
        time.sleep(0.3)
        case.check(shell.running(), "ended by a key that is no way out")
    return ""


def run_case(case):
    with JobShell(80, 25, prefix="ways-out-") as shell:
        try:
            if case.name in BACKGROUND:
                shell.start(case.program.command() + " &")
                if not left_alone_stopped(case, shell):
                    return case
            else:
                shell.start(case.program.command())
                if not wait_taken(case, shell, shell.file("stty.before")):
                    return case
                time.sleep(0.3)
            before = ""
            for index, step in enumerate(case.steps):
                before = run_step(case, shell, step, index) or before
            if case.status is None:
                case.check(shell.gone(5), "still running after its terminal went")
                return case
            if before == "end+line":
                status = shell.finish(ahead=case.program.end_key)
            else:
                if not before:
                    case.check(shell.gone(5), "still running")
                status = shell.finish(before)
            if not case.check(status is not None,
                              "the shell could not run a line after the program"):
                return case
            case.check(status == case.status, f"exit status {status}, not {case.status}")
            case.check(not alive(shell.pid), "still running")
            case.check(shell.file("stty.after") == shell.file("stty.before"),
                       "terminal settings differ from before")
            terminal_given_back(case, shell, "after the end")
            colours_reset(case, shell)
        except (AssertionError, OSError, ValueError) as error:
            case.check(False, str(error).splitlines()[0])
        finally:
            if shell.pid and alive(shell.pid):
                os.kill(shell.pid, signal.SIGKILL)
    return case


def left_alone_stopped(case, shell):
    """A job started in the background has stopped without touching the
    terminal: the settings, the screen and the cursor as before."""
    if not case.check(shell.stopped(5), "did not stop in the background"):
        return False
    modes = shell.write_modes("stty.background")
    case.check(modes == shell.file("stty.before"),
               "terminal settings changed from the background")
    terminal_given_back(case, shell, "in the background")
    case.check(not case.program.on_screen(shell), "drew its screen from the background")
    return True


def colours_reset(case, shell):
    """The shell's prompt after the end shows in the terminal's own colours."""
    cells = wait_until(shell.prompt_cells, 3)
    if case.check(cells, "no prompt after the end"):
        case.check(all(c.plain() for c in cells), f"colours not reset: {cells}")


def main():
    """Runs the whole table, or the ways out whose names hold the arguments."""
    ways = [way for way in WAYS + BACKGROUND_WAYS
            if not sys.argv[1:] or any(a in way[0] for a in sys.argv[1:])]
    cases = [Case(program, way) for way in ways for program in PROGRAMS]
    began = time.monotonic()
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        done = list(pool.map(run_case, cases))
    width = max(len(way[0]) for way in ways)
    print(f"{'':{width}}  " + "  ".join(f"{p.name:10}" for p in PROGRAMS))
    for n, way in enumerate(ways):
        row = done[n * len(PROGRAMS):(n + 1) * len(PROGRAMS)]
        print(f"{way[0]:{width}}  " + "  ".join(f"{'pass' if not c.problems else 'FAIL':10}"
                                               for c in row))
    failed = [c for c in done if c.problems]
    for case in failed:
        print(f"FAIL {case.program.name}, {case.name}: " + "; ".join(case.problems))
    print(f"{len(done)} cases in {time.monotonic() - began:.1f} s, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
