"""What the two ways of running a program in a pane share: the private tmux
server and its folder, where the helper files are written."""

import os

from atomic_file import read


class PaneRunner:
    def __init__(self, server):
        self.server = server
        self.dir = server.dir

    def close(self):
        self.server.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, name):
        return os.path.join(self.dir, name)

    def file(self, name):
        """A helper file's bytes, or None while it is not there."""
        return read(self.path(name))
