"""A tmux server of the test's own: its socket lives in a private temporary
directory, so no other tmux (the developer's, another test's) is reached, and
closing the server removes the socket with the directory."""

import os
import shutil
import subprocess
import tempfile
import time


class TmuxServer:
    """One tmux server with one detached session of one pane."""

    def __init__(self, command, columns=80, rows=25, prefix="e2e-", workdir=None):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.socket = os.path.join(self.dir, "tmux.socket")
        self.config = os.path.join(self.dir, "tmux.conf")
        with open(self.config, "w") as f:
            f.write("set -g status off\nset -g default-terminal tmux-256color\n"
                    "set -g history-limit 100\n")
        self.started = False
        self.run("new-session", "-d", "-x", str(columns), "-y", str(rows),
                 "-c", workdir or self.dir, "-s", "e2e", command)
        self.started = True

    def run(self, *args):
        """One tmux command against this server; its standard output."""
        # A tmux of our own even when the test runs inside one; UTF-8 so that
        # glyphs read back as they are.
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
        env["LC_ALL"] = env["LANG"] = "C.UTF-8"
        result = subprocess.run(["tmux", "-S", self.socket, "-f", self.config, *args],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                encoding="utf-8", errors="replace", env=env)
        if result.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def query(self, format_string):
        """A pane variable, for example #{alternate_on} or #{cursor_flag}."""
        return self.run("display-message", "-p", "-t", "e2e", format_string).strip()

    def keys(self, *names):
        """tmux key names (x, Enter, F1, C-c, M-x), one write each."""
        self.run("send-keys", "-t", "e2e", *names)

    def type(self, text):
        """Literal text, sent in one write."""
        self.run("send-keys", "-t", "e2e", "-l", text)

    def capture(self):
        """The visible pane with its colours and attributes as escape codes."""
        return self.run("capture-pane", "-p", "-e", "-N", "-t", "e2e")

    def text(self):
        """The visible pane as plain text, one string a row."""
        return self.run("capture-pane", "-p", "-t", "e2e").split("\n")

    def resize(self, columns, rows):
        self.run("resize-window", "-t", "e2e", "-x", str(columns), "-y", str(rows))

    def pipe_output(self, path):
        """Copies everything written to the pane into a file, from now on."""
        self.run("pipe-pane", "-o", "-t", "e2e", "cat >> '%s'" % path.replace("'", "'\\''"))

    def stop_pipe(self):
        self.run("pipe-pane", "-t", "e2e")

    def close_pane(self):
        """What closing a terminal window does: the pane and its terminal go."""
        self.run("kill-pane", "-t", "e2e")

    def pane_pid(self):
        return int(self.query("#{pane_pid}"))

    def close(self):
        if self.started:
            subprocess.run(["tmux", "-S", self.socket, "kill-server"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            self.started = False
        # A pane's shell that was just writing a helper file can put it back
        # while the folder is being removed: try again until it is gone.
        deadline = time.monotonic() + 2
        while os.path.exists(self.dir) and time.monotonic() < deadline:
            shutil.rmtree(self.dir, ignore_errors=True)
            if os.path.exists(self.dir):
                time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
