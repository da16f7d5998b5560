"""Helper files between a pane and the test, written so that a reader never
sees one half written: to a temporary name first, then renamed."""

import os
import shlex
import time


def shell_write(command, path):
    """A shell line that puts `command`'s standard output into `path` whole."""
    temporary = shlex.quote(path + ".tmp")
    return f"{command} > {temporary} && mv {temporary} {shlex.quote(path)}"


def write(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def read(path):
    """The file's bytes, or None while it does not exist."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def wait_for_file(path, timeout=10.0):
    """The file's bytes once it exists, or None after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        data = read(path)
        if data is not None or time.monotonic() > deadline:
            return data
        time.sleep(0.02)
