"""One program in a tmux pane, run by a quiet script that prints nothing of
its own: it waits for the test's go, writes the terminal settings before
(stty.before), the program's pid, its exit status and the settings after
(stty.after), each file whole, and then keeps the pane open so that the
screen the program left can be read. For job control (stopping the program,
fg) use job_shell.JobShell instead."""

import os
import shlex

from atomic_file import shell_write, wait_for_file, write
from checklist import fail
from pane_runner import PaneRunner
from tmux_server import TmuxServer


class ProgramPane(PaneRunner):
    """command: the shell words that start the program (quoted already).
    With go=False the program waits until go() is called, so that the test
    can first pipe the pane's output or type ahead."""

    def __init__(self, command, columns=80, rows=25, workdir=None, prefix="e2e-", go=True):
        super().__init__(TmuxServer("sleep 3600", columns, rows, prefix=prefix, workdir=workdir))
        d = shlex.quote(self.dir)
        script = os.path.join(self.dir, "run.sh")
        # The program's pid is the inner shell's, which execs it.
        inner = shell_write("echo $$", os.path.join(self.dir, "pid")) + '; exec "$@" 2>&3 3>&-'
        with open(script, "w") as f:
            f.write(f"while [ ! -e {d}/go ]; do sleep 0.02; done\n" +
                    shell_write("stty -g", os.path.join(self.dir, "stty.before")) + "\n" +
                    # The shell's own reports ("Terminated") stay out of the
                    # pane; the program's standard error goes to it.
                    "exec 3>&2 2>/dev/null\n"
                    "sh -c " + shlex.quote(inner) + " sh " + command + "\n" +
                    shell_write("echo $?", os.path.join(self.dir, "status")) + "\n" +
                    shell_write("stty -g", os.path.join(self.dir, "stty.after")) + "\n" +
                    "exec sleep 3600\n")
        self.server.run("respawn-pane", "-k", "-t", "e2e", "-c", workdir or self.dir,
                        "sh " + shlex.quote(script))
        if go:
            self.go()

    def go(self):
        write(os.path.join(self.dir, "go"), b"")

    def pid(self, timeout=10):
        data = wait_for_file(self.path("pid"), timeout)
        if not data:
            fail(f"waited {timeout:g} s for the program to start, in vain")
        return int(data)

    def status(self):
        data = self.file("status")
        return None if data is None else int(data)

    def wait_status(self, timeout=10):
        """The exit status once the program has ended; stty.after is written
        by then."""
        if wait_for_file(self.path("status"), timeout) is None:
            fail(f"waited {timeout:g} s for the program to end, in vain")
        wait_for_file(self.path("stty.after"), 5)
        return self.status()
