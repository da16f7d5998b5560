#!/usr/bin/env python3
"""What one key costs versemill in system calls, counted by strace -c over a
burst of 1,000 keys typed in one write, against a run with the end key
alone (the difference is the burst's, divided by 1,000). It fails when a key
costs more than 3 calls, when a read finds nothing (EAGAIN), or when the
burst blocks or unblocks signals (rt_sigprocmask).

  key_syscalls.py [<bin dir>]      (default: $BIN_DIR, else build/release/bin)
"""

import collections
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

KEYS = 1000
MOST_CALLS_A_KEY = 3


def pty_pair(columns=80, rows=25):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return master, slave


def read_until(master, text, timeout=10):
    seen = b""
    deadline = time.monotonic() + timeout
    while text not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            raise SystemExit(f"versemill showed no {text!r}; it wrote {seen[-200:]!r}")
        try:
            seen += os.read(master, 65536)
        except OSError:
            raise SystemExit(f"versemill's terminal closed before {text!r}")
    return seen


def counted_run(bin_dir, burst):
    """strace -c's table for a run given `burst` in one write: syscall ->
    (calls, errors)."""
    master, slave = pty_pair()
    with tempfile.TemporaryDirectory(prefix="key-syscalls-") as work:
        counts = os.path.join(work, "counts")

        def child_setup():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        process = subprocess.Popen(
            ["strace", "-f", "-c", "-o", counts, os.path.join(bin_dir, "versemill")],
            stdin=slave, stdout=slave, stderr=slave, cwd=bin_dir, preexec_fn=child_setup,
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
                 "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        os.close(slave)
        read_until(master, b"VERSEMILL")
        # Drawn and waiting: the burst comes while it waits, as typing does.
        time.sleep(0.2)
        os.write(master, burst)
        try:
            while select.select([master], [], [], 10)[0] and os.read(master, 65536):
                pass
        except OSError:
            pass  # the terminal's far side closed: the program has ended
        if process.wait(10) != 0:
            raise SystemExit(f"versemill ended with {process.returncode}")
        os.close(master)
        with open(counts) as f:
            table = f.read()
    result = {}
    for line in table.splitlines():
        fields = line.split()
        if len(fields) >= 5 and re.fullmatch(r"[0-9.]+", fields[0]) and fields[-1] != "total":
            calls = int(fields[3])
            errors = int(fields[4]) if len(fields) == 6 else 0
            result[fields[-1]] = (calls, errors)
    if not result:
        raise SystemExit("strace counted nothing:\n" + table)
    return result


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("BIN_DIR",
                                                                    "build/release/bin")
    bin_dir = os.path.abspath(bin_dir)
    alone = counted_run(bin_dir, b"q")
    burst = counted_run(bin_dir, b"a" * KEYS + b"q")
    calls = collections.Counter()
    errors = collections.Counter()
    for name in set(alone) | set(burst):
        calls[name] = burst.get(name, (0, 0))[0] - alone.get(name, (0, 0))[0]
        errors[name] = burst.get(name, (0, 0))[1] - alone.get(name, (0, 0))[1]
    total = sum(calls.values())
    print(f"versemill, {KEYS} keys in one write, system calls beyond the end key's run:")
    for name, count in calls.most_common():
        if count:
            print(f"  {name:16} {count:7} calls  {count / KEYS:6.2f} a key"
                  + (f"  ({errors[name]} failed)" if errors[name] else ""))
    print(f"  {'all':16} {total:7} calls  {total / KEYS:6.2f} a key "
          f"(bound {MOST_CALLS_A_KEY})")
    problems = []
    if total > MOST_CALLS_A_KEY * KEYS:
        problems.append(f"{total / KEYS:.2f} calls a key, more than {MOST_CALLS_A_KEY}")
    if errors["read"] > 0:
        problems.append(f"{errors['read']} reads found nothing")
    if calls["rt_sigprocmask"] > 0:
        problems.append(f"{calls['rt_sigprocmask']} signal masks changed")
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
