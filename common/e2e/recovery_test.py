"""The README's advice after `kill -9`, followed as a user would, blind:
each program is killed with SIGKILL while it holds the terminal, then
`<program> --reset-terminal` is typed and ended with Ctrl-J (Enter is a CR
while the terminal is still raw). Afterwards the shell's `stty -g` must be
what it was before the program, the normal screen shown, the cursor
visible, and xterm's meta-sends-escape (1036) as before. In tmux (`dash -i`
in a pane; tmux tells its screen and cursor) and in xterm under Xvfb (asked
with DECRQM)."""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from atomic_file import shell_write, wait_for_file  # noqa: E402
from checklist import Checklist  # noqa: E402
from job_shell import JobShell, alive, children, executable_name, wait_until  # noqa: E402
from programs import BIN_DIR, PROGRAMS  # noqa: E402
from xvfb_screen import window_of, xvfb  # noqa: E402

MODE_REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mode_report.py")

check = Checklist()


def advice(program):
    return shlex.quote(os.path.join(BIN_DIR, program.name)) + " --reset-terminal"


def settings(tty):
    """What `stty -g` says of the terminal device."""
    return subprocess.run(["stty", "-g", "-F", tty], capture_output=True).stdout


def the_program(shell_pid):
    for pid in children(shell_pid):
        if executable_name(pid) not in (None, "env", "dash"):
            return pid
    return None


def in_tmux(program):
    with JobShell(80, 25, prefix="recovery-") as shell:
        shell.start(program.command())
        before = shell.file("stty.before")
        tty = shell.server.query("#{pane_tty}")
        taken = wait_until(lambda: program.on_screen(shell) and settings(tty) != before, 10)
        if not check(taken, f"tmux, {program.name}: took the terminal"):
            return
        os.kill(shell.pid, signal.SIGKILL)
        wait_until(lambda: not alive(shell.pid), 5)
        check(settings(tty) != before, f"tmux, {program.name}: SIGKILL left the program's settings")
        shell.server.type(advice(program))
        shell.server.keys("C-j")
        # As a user waits for the prompt: a line typed while the terminal is
        # still raw would end in a CR, which is no line end.
        wait_until(lambda: settings(tty) == before, 5)
        status = shell.finish()
        check(status == 0, f"tmux, {program.name}: the advice ran, status {status}")
        check(shell.file("stty.after") == before,
              f"tmux, {program.name}: stty -g as before the program")
        check(shell.server.query("#{alternate_on}") == "0",
              f"tmux, {program.name}: the normal screen")
        check(shell.server.query("#{cursor_flag}") == "1", f"tmux, {program.name}: cursor shown")


class XtermShell:
    """dash -i in xterm; lines typed through XTEST."""

    def __init__(self, display, workdir):
        self.env = dict(os.environ, DISPLAY=display)
        self.dir = workdir
        shell = ["env", "-i", f"PATH={os.environ.get('PATH', '/usr/bin:/bin')}",
                 "TERM=xterm-256color", "LANG=C.UTF-8", "PS1=$ ", "ENV=/dev/null",
                 "dash", "-i"]
        self.log = os.path.join(workdir, "xterm.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["xterm", "-geometry", "100x30", "-e", " ".join(map(shlex.quote, shell))],
                env=self.env, cwd=workdir, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        try:
            self.window = str(window_of(self.process, display, "xterm"))
        except AssertionError as error:
            self.close()
            with open(self.log, errors="replace") as log:
                said = log.read().strip().splitlines()[-1:]
            raise AssertionError(f"{error} (it said {said})")
        self.xdotool("mousemove", "--window", self.window, "20", "20")
        self.shell_pid = wait_until(lambda: (children(self.process.pid) or [None])[0], 5)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def type(self, text, end="Return"):
        self.xdotool("type", "--delay", "5", text)
        self.xdotool("key", end)

    def report(self, name):
        """The shell writes `stty -g` and the modes' report; both, or None."""
        path = os.path.join(self.dir, name)
        self.type(shell_write("stty -g", path + ".stty") + "; " +
                  shell_write("python3 -B " + shlex.quote(MODE_REPORT), path + ".modes"))
        modes = wait_for_file(path + ".modes", 10)
        return wait_for_file(path + ".stty", 1), modes

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)


def in_xterm(display, program):
    workdir = tempfile.mkdtemp(prefix="recovery-xterm-")
    try:
        terminal = XtermShell(display, workdir)
        try:
            follow_advice_in_xterm(terminal, program)
        finally:
            terminal.close()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def follow_advice_in_xterm(terminal, program):
    before = terminal.report("before")
    if not check(before[1] is not None and "none" not in before[1].decode(),
                 f"xterm, {program.name}: xterm answers DECRQM ({before[1]!r})"):
        return
    command = program.command(DISPLAY=None, COLORTERM=None)
    terminal.type(command)
    pid = wait_until(lambda: the_program(terminal.shell_pid), 10)
    if not check(pid, f"xterm, {program.name}: started"):
        return
    tty = os.readlink(f"/proc/{terminal.shell_pid}/fd/0")
    if not check(wait_until(lambda: settings(tty) != before[0], 10),
                 f"xterm, {program.name}: took the terminal"):
        return
    time.sleep(0.5)  # and draws
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: not alive(pid), 5)
    terminal.type(advice(program), end="ctrl+j")
    wait_until(lambda: settings(tty) == before[0], 5)
    after = terminal.report("after")
    check(after[0] == before[0], f"xterm, {program.name}: stty -g as before the program "
          f"({after[0]!r})")
    check(after[1] == before[1], f"xterm, {program.name}: screen, cursor and 1036 as before "
          f"({before[1]!r}, after {after[1]!r})")


def main():
    for program in PROGRAMS:
        try:
            in_tmux(program)
        except AssertionError as error:
            check(False, f"tmux, {program.name}: {error}")
    for program in PROGRAMS:
        with xvfb("1280x1024x24") as display:
            try:
                in_xterm(display, program)
            except AssertionError as error:
                check(False, f"xterm, {program.name}: {error}")
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
