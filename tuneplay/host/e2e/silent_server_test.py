#!/usr/bin/env python3
"""tuneplay with a sound server that takes the connection and never answers
(a unix socket this test serves, given as PULSE_SERVER): the title comes at
once, one line saying which server did not answer comes within 2.5 s, and
the song then plays its usual length in silence; a key pressed at 1 s ends
it within 0.3 s. Standard input is a pipe the test writes the key into."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))
import server_standins  # noqa: E402
from shipped_song import CALIBRATION, SONG_SECONDS  # noqa: E402
from checklist import Checklist  # noqa: E402

BIN_DIR = os.environ.get("BIN_DIR", "")
TUNEPLAY = os.path.join(BIN_DIR, "tuneplay")

check = Checklist()


def start(socket_path):
    env = dict(os.environ, PULSE_SERVER="unix:" + socket_path, LANG="C.UTF-8")
    env.pop("SDL_AUDIODRIVER", None)
    started = time.monotonic()
    child = subprocess.Popen([TUNEPLAY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, start_new_session=True)
    return child, started


def read_until(stream, text, started, timeout):
    """Reads the stream until text has come; the moment it came (seconds
    after the start), or None."""
    seen = b""
    deadline = started + timeout
    while text not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return None, seen
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            return None, seen
        seen += chunk
    return time.monotonic() - started, seen


def test_plays_silently_after_saying_so(socket_path):
    child, started = start(socket_path)
    try:
        title, _ = read_until(child.stdout, "Happy New Year!".encode(), started, 5)
        check(title is not None and title < 0.5, f"the title at once ({title} s)")
        said_at, said = read_until(child.stderr, b"\n", started, 5)
        line = said.decode(errors="replace")
        check(said_at is not None and said_at < 2.5, f"the line within 2.5 s ({said_at} s)")
        check(line == f"tuneplay: no audio device (the sound server at unix:{socket_path} did not "
              "answer within 2 s); playing silently\n", f"... naming the server: {line!r}")
        child.stdin.close()
        child.stdout.read()
        code = child.wait(30)
        # The program's 2 s wait and the song: timed from before the start
        # to after the end, so a test held up by a busy machine only adds.
        played = time.monotonic() - started - 2
        check(code == 0, f"exit code 0 ({code})")
        low, high = SONG_SECONDS + CALIBRATION[0], SONG_SECONDS + CALIBRATION[1] + 0.6
        check(low <= played <= high,
              f"the song plays its usual length after the 2 s ({played:.2f} s)")
        check(child.stderr.read() == b"", "and nothing more is said")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


def test_a_key_acts_at_once(socket_path):
    child, started = start(socket_path)
    try:
        time.sleep(max(0.0, started + 1.0 - time.monotonic()))
        pressed = time.monotonic()
        child.stdin.write(b"a")
        child.stdin.flush()
        code = child.wait(10)
        took = time.monotonic() - pressed
        check(code == 97, f"the key ends the song with its code, 97 ({code})")
        check(took < 0.3, f"... {took:.3f} s after it was pressed at 1 s")
        check(time.monotonic() - started >= 1.0, "... not before")
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        child.stdout.close()
        child.stderr.close()
        child.stdin.close()


def main():
    work = tempfile.mkdtemp(prefix="tp_silent_server_")
    try:
        path = os.path.join(work, "native")
        with server_standins.SilentServer(path):
            print("-- test_plays_silently_after_saying_so")
            test_plays_silently_after_saying_so(path)
            print("-- test_a_key_acts_at_once")
            test_a_key_acts_at_once(path)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
