"""A tiny job-control shell for the pane: runs one command as the terminal's
foreground job in a process group of its own, as an interactive shell does,
so that a stop signal really stops it. It records in its directory the pid,
the terminal modes before, while stopped and after (stty -g), and the exit
status; it never touches the terminal's modes itself.

usage: job_shell.py DIRECTORY COMMAND ARGS..."""

import os
import signal
import subprocess
import sys
import time


def stty(directory, name):
    modes = subprocess.run(["stty", "-g"], stdin=0, capture_output=True).stdout
    with open(os.path.join(directory, name + ".tmp"), "wb") as f:
        f.write(modes)
    os.replace(os.path.join(directory, name + ".tmp"), os.path.join(directory, name))


def main():
    directory, command = sys.argv[1], sys.argv[2:]
    while not os.path.exists(os.path.join(directory, "go")):
        time.sleep(0.02)
    stty(directory, "stty.before")
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # to hand the terminal over
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execvp(command[0], command)
    os.setpgid(pid, pid)
    os.tcsetpgrp(0, pid)
    with open(os.path.join(directory, "pid"), "w") as f:
        f.write(str(pid))
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            stty(directory, "stty.stopped")
            continue
        code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
        break
    with open(os.path.join(directory, "status.tmp"), "w") as f:
        f.write(str(code))
    os.replace(os.path.join(directory, "status.tmp"), os.path.join(directory, "status"))
    stty(directory, "stty.after")
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
