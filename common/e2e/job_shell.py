"""A job-control shell in a tmux pane, as a person has one: `dash -i`, which
repairs nothing after a job (bash puts its own terminal settings back after
a job dies and so hides a program that leaves the terminal raw). The test
types into it; what the shell found out (terminal settings, exit status)
comes back in helper files, each written whole."""

import os
import shlex
import time

from atomic_file import shell_write, wait_for_file
from checklist import fail
from pane_capture import parse_capture
from pane_runner import PaneRunner
from test_life import keep_mark
from tmux_server import TmuxServer

PROMPT = "$ "


def process_state(pid):
    """The process's state letter (R, S, T, Z, ...), or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def alive(pid):
    return process_state(pid) not in (None, "Z", "X")


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except FileNotFoundError:
        return []


def executable_name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return None


def wait_until(condition, timeout, poll=0.02):
    """Polls until the condition holds; its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(poll)


def wait_for(condition, timeout, what, poll=0.02):
    """What a helper cannot go on without: the condition's true value, or
    the script ends with one line that says what it waited for and how
    long."""
    value = wait_until(condition, timeout, poll)
    if not value:
        fail(f"waited {timeout:g} s for {what}, in vain")
    return value


class JobShell(PaneRunner):
    """dash -i in a pane of a private tmux server. env: the shell's whole
    environment (TERM, LANG, PATH have defaults); workdir: where it starts."""

    def __init__(self, columns=80, rows=25, env=None, workdir=None, prefix="e2e-"):
        settings = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "tmux-256color",
                    "LANG": "C.UTF-8", "PS1": PROMPT, "ENV": "/dev/null"}
        settings = keep_mark(dict(settings, **(env or {})))
        environment = " ".join(f"{k}={shlex.quote(v)}" for k, v in settings.items()
                               if v is not None)
        super().__init__(TmuxServer(f"exec env -i {environment} dash -i", columns, rows,
                                    prefix=prefix, workdir=workdir))
        self.shell_pid = self.server.pane_pid()
        self.pid = None

    def line(self, text):
        """Types a line into the shell and Enter."""
        self.server.type(text)
        self.server.keys("Enter")

    def write_modes(self, name):
        """The shell writes `stty -g` into the named helper file; its bytes,
        or None when the shell did not (it cannot read a line: the terminal
        was left raw)."""
        self.line(shell_write("stty -g", self.path(name)))
        return wait_for_file(self.path(name), 5)

    def start(self, command, timeout=10):
        """Saves the terminal settings (stty.before), types the command line
        and waits for the program it starts; its pid."""
        if self.write_modes("stty.before") is None:
            fail("waited 5 s for the shell to run stty before the program, in vain")
        self.line(command)

        def program():
            for pid in children(self.shell_pid):
                if executable_name(pid) not in (None, "env", "dash"):
                    return pid
            return None

        self.pid = wait_until(program, timeout)
        if not self.pid:
            shows = " | ".join(row.rstrip() for row in self.server.text() if row.strip())
            fail(f"waited {timeout:g} s for a program started by {command!r}, in vain; "
                 f"the pane shows: {shows}")
        return self.pid

    def stopped(self, timeout=5):
        return wait_until(lambda: process_state(self.pid) == "T", timeout)

    def running(self):
        return alive(self.pid)

    def gone(self, timeout=10):
        return wait_until(lambda: not alive(self.pid), timeout)

    def prompt_cells(self):
        """The cells of the shell's prompt on the cursor's row, or None while
        no prompt stands there."""
        row = int(self.server.query("#{cursor_y}"))
        cells = parse_capture(self.server.capture())[row][:len(PROMPT)]
        return cells if "".join(c.char for c in cells) == PROMPT else None

    def finish(self, before="", ahead=""):
        """After the program has gone: the shell writes the exit status of
        the line so far (`before` runs first, on the same line) into
        `status` and the terminal settings into stty.after. With `ahead`,
        the line is typed in one write behind those keys while the program
        still runs, and its Enter once the program has gone (an Enter read
        in the program's modes would reach the shell as a CR). The status,
        or None when the shell could not take the line."""
        line = (before + shell_write("echo $?", self.path("status")) + "; " +
                shell_write("stty -g", self.path("stty.after")))
        if ahead:
            self.server.type(ahead + line)
            self.gone(5)
            self.server.keys("Enter")
        else:
            self.line(line)
        if wait_for_file(self.path("stty.after"), 5) is None:
            return None
        status = (self.file("status") or b"").strip()
        return int(status) if status.isdigit() else None
