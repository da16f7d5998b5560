"""Ties everything an end-to-end test starts to the test's own life.

    test_life.py COMMAND...         runs the test (what ctest starts)
    test_life.py --leftovers ROOT   what the tests under ROOT left: listed,
                                    ended and removed; exit status 1 if any

The test runs with a private folder as its TMPDIR, and every process it
starts carries the folder in E2E_LIFE, in its environment as the kernel
keeps it (/proc/PID/environ): the tmux servers that leave their parent, the
shells and programs in their panes, Xvfb, the sound servers, spinners.
Before the test starts, a guard is forked off in a session of its own,
outside the test's process tree, holding the read end of a pipe whose
write end only this process holds. However this process ends (its own
end, any signal, SIGKILL from ctest's timeout), the kernel closes the pipe;
the guard then ends every process that carries the folder (SIGTERM, so
that servers remove their sockets, then SIGKILL) and removes the folder.
On a normal end this process does the same itself first.

The folder is made in E2E_RUN_ROOT when that is set (./run test sets it
and checks it is empty after each stage), else in the system's temporary
folder. Nested tests add their folder to E2E_LIFE, separated by ":".
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MARK = "E2E_LIFE"
ROOT = "E2E_RUN_ROOT"


def keep_mark(settings):
    """The settings, with this test's mark added when it has one: for an
    environment built from nothing (env -i), whose processes would
    otherwise not be known as the test's."""
    mark = os.environ.get(MARK)
    return dict(settings, **{MARK: mark}) if mark else dict(settings)


def _environment(pid):
    """A process's environment as the kernel keeps it; None when it is gone,
    a zombie or not ours to read."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                return None
        with open("/proc/%d/environ" % pid, "rb") as f:
            return f.read().split(b"\0")
    except (OSError, IndexError):
        return None


def _ancestors():
    pids, pid = set(), os.getpid()
    while pid > 1:
        pids.add(pid)
        try:
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            break
    return pids


def _named_folders(pid, environment):
    """The folders a process is known by: those in its E2E_LIFE, and the
    folder words of its command line (a browser's helpers write their title
    over their environment, but name the browser's folder)."""
    prefix = (MARK + "=").encode()
    for entry in environment:
        if entry.startswith(prefix):
            yield from entry[len(prefix):].decode(errors="replace").split(":")
    for word in command_line(pid).split():
        if "/" in word:
            yield word[word.find("/"):]


def within(folder):
    """The test for marked(): the folder itself or a path in it."""
    return lambda path: path == folder or path.startswith(folder + os.sep)


def marked(belongs):
    """Pids (not this process nor its ancestors) known by a folder for which
    belongs(folder) holds (a path in the folder counts as the folder)."""
    mine = _ancestors()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in mine:
            continue
        environment = _environment(int(name))
        if environment is not None and any(
                belongs(f) for f in _named_folders(int(name), environment)):
            found.append(int(name))
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def end_all(belongs, term_seconds=0.3, kill_seconds=1.0):
    """Ends the marked processes: SIGTERM for a moment, then SIGKILL; the
    command lines of those that were running. The moment is short: what a
    server would tidy on SIGTERM (its socket) lies in the test's folder,
    which goes anyway, and on a loaded machine a longer wait, with the
    folder's removal after it, ran past the 2 s a killed test is given."""
    seen = {}
    started = time.monotonic()
    while True:
        pids = marked(belongs)
        if not pids:
            break
        elapsed = time.monotonic() - started
        if elapsed > term_seconds + kill_seconds:
            break
        for pid in pids:
            seen.setdefault(pid, command_line(pid))
            try:
                # A signal takes effect only once the process runs: a
                # nice-19 spinner on a loaded machine may wait seconds for
                # that. Back at the normal priority (where this user may
                # raise it) it ends at once.
                if os.getpriority(os.PRIO_PROCESS, pid) > 0:
                    os.setpriority(os.PRIO_PROCESS, pid, 0)
            except OSError:
                pass
            try:
                os.kill(pid, signal.SIGTERM if elapsed < term_seconds else signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.05)
    return sorted(seen.values())


def remove(folder):
    """Removes the folder, again while a process that was ending writes in it."""
    deadline = time.monotonic() + 1.5
    while os.path.lexists(folder) and time.monotonic() < deadline:
        shutil.rmtree(folder, ignore_errors=True)
        if os.path.lexists(folder):
            time.sleep(0.02)


def _guard(folder, read_end):
    """In the guard: waits for the pipe to close, then cleans up."""
    os.setsid()
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)  # ctest's output pipe must not wait for the guard
    os.closerange(3, read_end)
    os.closerange(read_end + 1, 1 << 16)
    while True:
        try:
            if not os.read(read_end, 1):
                break
        except InterruptedError:
            continue
    end_all(within(folder))
    remove(folder)


def run(command):
    parent = os.environ.get(ROOT) or tempfile.gettempdir()
    folder = tempfile.mkdtemp(prefix="t-", dir=parent)  # short: sockets go in it
    read_end, write_end = os.pipe()
    first = os.fork()
    if first == 0:
        # The guard's parent ends at once, so the guard is no child of the
        # test's: a kill of the test's process tree does not reach it.
        if os.fork() == 0:
            os.close(write_end)
            try:
                _guard(folder, read_end)
            finally:
                os._exit(0)
        os._exit(0)
    os.waitpid(first, 0)
    os.close(read_end)
    os.set_inheritable(write_end, False)
    environment = dict(os.environ, TMPDIR=folder)
    environment[MARK] = ":".join(filter(None, [os.environ.get(MARK), folder]))

    def ended(number, frame):
        raise SystemExit(128 + number)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, ended)
    status = 1
    try:
        status = subprocess.Popen(command, env=environment).wait()
        status = 128 - status if status < 0 else status
    except OSError as error:
        print("test_life: %s: %s" % (command[0], error.strerror), file=sys.stderr)
        status = 127
    finally:
        left = end_all(within(folder))
        if left:
            print("test_life: ended what the test left running: " + "; ".join(left),
                  file=sys.stderr)
        remove(folder)
    return status


def leftovers(root):
    """What tests under root left: processes and folders; ends and removes
    them. Waits a moment first for guards that are still cleaning up."""
    root = os.path.abspath(root)

    def under(path):
        return path.startswith(root + os.sep)

    deadline = time.monotonic() + 3
    while (marked(under) or os.listdir(root)) and time.monotonic() < deadline:
        time.sleep(0.1)
    found = ["process " + line for line in end_all(under)]
    for name in sorted(os.listdir(root)):
        found.append("folder " + os.path.join(root, name))
        remove(os.path.join(root, name))
    for line in found:
        print("left running: " + line)
    return 1 if found else 0


def main(argv):
    if len(argv) == 2 and argv[0] == "--leftovers":
        return leftovers(argv[1])
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return run(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
