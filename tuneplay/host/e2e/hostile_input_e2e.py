#!/usr/bin/env python3
"""tunesmith and tuneplay given hostile input, as a person (or a script)
might give it: endless or huge files, escape sequences, the arguments
swapped, overlong UTF-8, a song too long for a WAV, a player that cannot
read itself. Each case checks the exit status, the message, that nothing
was written, and that memory stayed bounded (peak RSS of the child, under
an address-space limit)."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))
from checklist import Checklist  # noqa: E402

BIN_DIR = os.environ.get("BIN_DIR", "")
TUNEPLAY = os.path.join(BIN_DIR, "tuneplay")
TUNESMITH = os.path.join(BIN_DIR, "tunesmith")
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", SDL_AUDIODRIVER="none-such")
# Every child runs with at most this much address space and may write files
# of at most this size; its peak resident memory must stay under the bound.
ADDRESS_SPACE = 1 << 30
FILE_SIZE = 1 << 20
# What a child may hold at its peak: what it reads (a source up to 4 MiB, a
# program up to 64 MiB and a largest block) and 32 MiB for itself.
SOURCE_PEAK_KB = (4 + 32) * 1024
PROGRAM_PEAK_KB = (64 + 1 + 32) * 1024
NOBODY = 65534

check = Checklist()


def run(args, as_nobody=False):
    """Runs a child with the limits; returns (status, stderr, peak RSS in kB)."""
    def limits():
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
        resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE, FILE_SIZE))
    if as_nobody:
        args = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *args]
    with tempfile.TemporaryFile() as err:
        child = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=err, env=ENV, preexec_fn=limits)
        _, status, usage = os.wait4(child.pid, 0)
        err.seek(0)
        return os.waitstatus_to_exitcode(status), err.read(), usage.ru_maxrss


def terminal_safe(text):
    """One or more lines of valid UTF-8 without any control code."""
    try:
        decoded = text.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return all(c == "\n" or not (ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0) for c in decoded)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def main():
    work = tempfile.mkdtemp(prefix="hostile_input_")
    try:
        os.chmod(work, 0o711)
        out = os.path.join(work, "out")
        notes = b"notes\nC4 10 1\n"
        big = os.path.join(work, "big.tune")
        with open(big, "wb") as f:
            f.write(notes)
            f.write((b";" + b"x" * 1023 + b"\n") * 5 * 1024)
        long_song = b"repeat 1\nrepeat-count 0\nnotes\n" + b"C4 65535 65535\n" * 100
        cases = [
            # why, arguments, exit status, what the message holds, its most bytes,
            # the most memory at the peak
            ("an endless source", ["build", "/dev/zero", TUNEPLAY, out], 1,
             b"/dev/zero: too large", 200, SOURCE_PEAK_KB),
            ("a source of 5 MB", ["build", big, TUNEPLAY, out], 1, b"too large", 200, SOURCE_PEAK_KB),
            ("an endless player", ["build", write(os.path.join(work, "ok.tune"), notes),
                                   "/dev/zero", out], 1, b"/dev/zero: too large", 200, PROGRAM_PEAK_KB),
            ("an endless program to read back", ["source", "/dev/zero", out], 1,
             b"/dev/zero: too large", 200, PROGRAM_PEAK_KB),
            ("an endless song for a WAV", ["wav", "/dev/zero", out], 1, b"too large", 200,
             PROGRAM_PEAK_KB),
            ("a word of 1 MB", ["build", write(os.path.join(work, "word.tune"),
                                               b"w" * 1000000 + b"\n" + notes), TUNEPLAY, out],
             1, b'unknown keyword "' + b"w" * 32 + b'..."', 200, SOURCE_PEAK_KB),
            ("escape sequences", ["build", write(os.path.join(work, "esc.tune"),
                                                 b"\x1b[2J\x1b[31mred\x07\n" + notes),
                                  TUNEPLAY, out],
             1, b'unknown keyword "\\x1B[2J\\x1B[31mred\\x07"', 200, SOURCE_PEAK_KB),
            ("the arguments swapped", ["build", TUNEPLAY, write(os.path.join(work, "s.tune"), notes),
                                       out], 1, b'unknown keyword "\\x7FELF\\x02', 300, SOURCE_PEAK_KB),
            ("an overlong letter", ["build", write(os.path.join(work, "overlong.tune"),
                                                   b'\ntitle "\xc1\x81"\n' + notes), TUNEPLAY,
                                    out], 1, b":2: the text is not valid UTF-8", 200, SOURCE_PEAK_KB),
            ("a song too long for a WAV", ["wav", write(os.path.join(work, "long.tune"),
                                                        long_song), out],
             1, b"too long for a WAV file", 200, PROGRAM_PEAK_KB),
        ]
        for why, args, status, message, most, peak in cases:
            code, err, rss = run([TUNESMITH, *args])
            check(code == status, f"{why}: exit {status} (got {code})")
            check(message in err, f"{why}: says {message!r} (got {err[:300]!r})")
            check(len(err) <= most and terminal_safe(err) and err.count(b"\n") == 1,
                  f"{why}: one short line a terminal shows as it is")
            check(not os.path.exists(out), f"{why}: nothing written")
            check(rss < peak, f"{why}: peak memory {rss} kB under {peak} kB")

        crlf = write(os.path.join(work, "crlf.tune"),
                     b'\xef\xbb\xbfshow-text 1\r\ntitle "caf\xc3\xa9"\r\nnotes\r\nC4 1 1\r\n')
        code, err, _ = run([TUNESMITH, "build", crlf, TUNEPLAY, out])
        check(code == 0 and err == b"", f"CR LF and a byte order mark build (got {code}, {err!r})")
        back = subprocess.run([TUNESMITH, "source", out], capture_output=True, env=ENV)
        check('title "café"' in back.stdout.decode("utf-8", "replace"),
              "and the title reads back as written")

        if os.geteuid() == 0 and shutil.which("setpriv") is None:
            print("skip an execute-only player: no setpriv to run it as another user")
        else:
            # Execute only, for its owner too: a user can read a file of
            # theirs only with a read bit for the owner.
            os.chmod(out, 0o111)
            code, err, _ = run([out], as_nobody=os.geteuid() == 0)
            check(code == 1, f"an execute-only player: exit 1 (got {code})")
            check(err.count(b"\n") == 1 and b"cannot read its own program file" in err,
                  f"an execute-only player: says so in one line (got {err!r})")
        os.remove(out)
    finally:
        shutil.rmtree(work)
    sys.exit(check.exit_status())


if __name__ == "__main__":
    main()
