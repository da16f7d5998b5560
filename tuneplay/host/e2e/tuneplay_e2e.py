#!/usr/bin/env python3
"""tuneplay as a person runs it: as the job of `dash -i` in an 80 x 25 tmux
pane (its own tmux server), and with standard input from a pipe and from
/dev/null. Checks what is seen on the screen, the exit codes, the rough run
time and the terminal's mode after every way out. Sound is not measured here: SDL is given an audio
driver that does not exist, so the program plays silently, with the timing
and exit codes it has with sound."""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

from checklist import Checklist, finished  # noqa: E402
from job_shell import JobShell, alive, wait_until  # noqa: E402
from shipped_song import SONG_SECONDS  # noqa: E402

BIN_DIR = os.environ.get("BIN_DIR", "")
TUNEPLAY = os.path.join(BIN_DIR, "tuneplay")
TUNESMITH = os.path.join(BIN_DIR, "tunesmith")
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", SDL_AUDIODRIVER="none-such",
           TERM="xterm-256color")

# The script's checks, printed as made and counted for its exit status.
check = Checklist()


class Pane:
    """The program (a path, or a command as a list) as the job of `dash -i`
    in an 80 x 25 pane of its own tmux server, optionally after lines that
    fill the screen."""

    def __init__(self, program, fill_lines=0):
        self.shell = JobShell(80, 25, prefix="tuneplay-e2e-")
        self.server = self.shell.server
        if fill_lines:
            self.shell.line(f"seq 1 {fill_lines}")
        command = [program] if isinstance(program, str) else program
        try:
            self.shell.start("env SDL_AUDIODRIVER=none-such " + shlex.join(command))
        except AssertionError:
            self.close()  # no tmux server is left behind by a start that failed
            raise

    def tmux(self, *args):
        return self.server.run(*args)

    def screen(self):
        return self.server.text()[:25]

    def cursor(self):
        x, y = self.server.query("#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def wait_for_screen(self, text, timeout=5.0):
        return wait_until(lambda: any(text in row for row in self.screen()), timeout, 0.05)

    def result(self, timeout=20.0):
        """Once the program has gone: its exit status, and the terminal's
        settings before and after it."""
        if not self.shell.gone(timeout):
            return None, None, None
        code = self.shell.finish()
        return code, self.shell.file("stty.before"), self.shell.file("stty.after")

    def close(self):
        if self.shell.pid and alive(self.shell.pid):
            os.kill(self.shell.pid, signal.SIGKILL)
        self.shell.close()


def test_title_box_and_esc():
    pane = Pane(TUNEPLAY, fill_lines=30)
    try:
        check(pane.wait_for_screen("Happy New Year!"), "the title appears")
        time.sleep(0.2)
        rows = pane.screen()
        row = lambda r: (rows[r] + " " * 80)[:80]
        check(row(8)[30:49] == "╔" + "═" * 17 + "╗", "row 8, columns 30-48: top of the box")
        check(row(9)[30:49] == "║ Happy New Year! ║", "row 9: the greeting")
        check(row(10)[30:49] == "╚════<CANTORIX>═══╝", "row 10: bottom of the box")
        # The pane has no sound device: the line that says so follows the
        # title at the cursor, on the cleared screen, where it stays in view.
        said = [r for r in range(11, 25) if row(r).strip()]
        check(row(11).startswith("tuneplay: no audio device (")
              and "".join(row(r) for r in said).rstrip().endswith("); playing silently")
              and said == list(range(11, 11 + len(said))),
              f"the no-audio line stands below the title: {[row(r) for r in said]}")
        check(all(row(r).strip() == "" for r in range(25) if r not in [8, 9, 10] + said),
              "the rest of the screen was cleared")
        check(all(row(r)[:30].strip() == "" and row(r)[49:].strip() == "" for r in (8, 9, 10)),
              "nothing beside the box")
        end = (11 + len(said), 0)
        check(pane.cursor() == end, f"cursor at row {end[0]}, column 0 (is {pane.cursor()})")
        styled = "".join(pane.tmux("capture-pane", "-p", "-e").split("\n")[:11])
        check("\x1b[37m" in styled and "\x1b[40m" in styled
              and styled.count("\x1b[") == 2, "the box is light grey on black")
        pane.tmux("send-keys", "Escape")
        code, before, after = pane.result()
        check(code == 27, f"Esc ends it with exit code 27 (is {code})")
        check(before is not None and before == after, "terminal mode restored after Esc")
    finally:
        pane.close()


def test_keys_in_the_pane():
    for key, expected in (("a", 97), ("Enter", 13), ("Up", 0), ("F5", 0)):
        pane = Pane(TUNEPLAY)
        try:
            pane.wait_for_screen("Happy New Year!")
            pane.tmux("send-keys", key)
            code, before, after = pane.result()
            check(code == expected, f"key {key} ends it with exit code {expected} (is {code})")
            check(before is not None and before == after, f"terminal mode restored after {key}")
        finally:
            pane.close()


def test_ctrl_c_restores_the_terminal():
    pane = Pane(TUNEPLAY)
    try:
        pane.wait_for_screen("Happy New Year!")
        time.sleep(0.3)
        pane.tmux("send-keys", "C-c")
        code, before, after = pane.result()
        check(code == 128 + signal.SIGINT, f"Ctrl-C ends it by SIGINT (is {code})")
        check(before is not None and before == after, "terminal mode restored after Ctrl-C")
    finally:
        pane.close()


def test_ctrl_z_gives_the_terminal_back_until_continued():
    pane = Pane(TUNEPLAY)
    try:
        pane.wait_for_screen("Happy New Year!")
        tty = pane.tmux("display-message", "-p", "#{pane_tty}").strip()
        mode = lambda: subprocess.run(["stty", "-g", "-F", tty], capture_output=True,
                                      text=True).stdout.strip()
        playing = mode()
        pane.tmux("send-keys", "C-z")
        check(pane.shell.stopped(), "Ctrl-Z stops the program")
        stopped = mode()
        pane.shell.line("fg")
        time.sleep(0.3)
        resumed = mode()
        # Stopped during the first tone's calibration, as likely as not: the
        # delay left the stop out and still plays notes of their length.
        check(pane.shell.running() and not pane.shell.stopped(0),
              "continued, the song plays on")
        pane.tmux("send-keys", "a")
        code, before, after = pane.result()
        before = before.decode().strip() if before else None
        after = after.decode().strip() if after else None
        check(stopped == before and playing != before, "stopped, the terminal is as before the run")
        check(resumed == playing, "continued, the program takes the terminal again")
        check(code == 97 and after == before, f"and a key still ends it (exit code {code})")
    finally:
        pane.close()


def test_show_text_0_touches_nothing():
    work = tempfile.mkdtemp(prefix="tuneplay-e2e-")
    try:
        source = os.path.join(work, "quiet.tune")
        with open(source, "w") as f:
            f.write("show-text 0\nline-count 3\nkey-abort 1\nnotes\nC5 200 1\nE5 200 1\n")
        program = os.path.join(work, "quiet")
        built = subprocess.run([TUNESMITH, "build", source, TUNEPLAY, program], env=ENV)
        check(built.returncode == 0, "tunesmith builds a song program from a source")
        pane = Pane(program, fill_lines=30)
        try:
            time.sleep(0.3)
            shown = pane.screen()
            position = pane.cursor()
            pane.shell.gone(20)
            # The shell's next prompt stands where the program left the cursor.
            wait_until(pane.shell.prompt_cells, 3)
            row, column = position
            after = pane.screen()
            check(after[:row] + after[row + 1:] == shown[:row] + shown[row + 1:] and
                  after[row][:column] == shown[row][:column] and
                  after[row][column:].rstrip() == "$",
                  "with show-text 0 the screen and cursor stay as they were")
            code, _, _ = pane.result()
            check(code == 0, f"the quiet song plays to its end (exit code {code})")
            check(any("30" in row for row in shown), "the text before the run is still there")
        finally:
            pane.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_tunesmith():
    work = tempfile.mkdtemp(prefix="tuneplay-e2e-")
    try:
        source = os.path.join(work, "song.tune")
        read = subprocess.run([TUNESMITH, "source", TUNEPLAY, source], env=ENV)
        check(read.returncode == 0, "tunesmith reads the shipped program back into source")
        again = os.path.join(work, "again")
        subprocess.run([TUNESMITH, "build", source, TUNEPLAY, again], env=ENV)
        check(open(again, "rb").read() == open(TUNEPLAY, "rb").read(),
              "built again from that source, the program is the same byte for byte")

        bad = os.path.join(work, "bad.tune")
        with open(bad, "w") as f:
            f.write("show-text 1\ntitle \"ok\"\ntitle \"" + "x" * 81 + "\"\nnotes\nC4 1 1\n")
        out = os.path.join(work, "never")
        failed = subprocess.run([TUNESMITH, "build", bad, TUNEPLAY, out], capture_output=True,
                                text=True, env=ENV)
        check(failed.returncode == 1, f"a bad source fails with exit code 1 ({failed.returncode})")
        check(failed.stderr.startswith(bad + ":3: "), f"... naming its line: {failed.stderr!r}")
        check(not os.path.exists(out), "... and writes no program")

        wav = os.path.join(work, "song.wav")
        rendered = subprocess.run([TUNESMITH, "wav", TUNEPLAY, wav], env=ENV,
                                  stderr=subprocess.PIPE)
        with open(wav, "rb") as f:
            header = f.read(44)
        seconds = (os.path.getsize(wav) - 44) / (48000 * 2)
        check(rendered.returncode == 0 and header[:4] == b"RIFF" and header[8:12] == b"WAVE",
              "tunesmith wav writes a WAV file")
        check(SONG_SECONDS + 0.2 < seconds < SONG_SECONDS + 0.35,
              f"... as long as one play, the calibration and the end's decay ({seconds:.2f} s)")
        check(rendered.stderr == b"",
              f"... and shows no progress where standard error is no terminal: {rendered.stderr!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_key_from_a_pipe():
    start = time.monotonic()
    child = finished([TUNEPLAY], 60, "printf a | tuneplay", input=b"a", capture_output=True,
                     env=ENV, start_new_session=True)
    seconds = time.monotonic() - start
    check(child.returncode == 97, f"printf a | tuneplay ends with 97 (is {child.returncode})")
    check(seconds < 1.5, f"... after the first tone ({seconds:.2f} s)")
    check("Happy New Year!" in child.stdout.decode("utf-8"), "the title goes to standard output")

    said = child.stderr.decode("utf-8", "replace")
    check("tuneplay: no audio device (" in said and "); playing silently" in said,
          f"without an audio device, one line on standard error: {said.strip()!r}")


def test_end_of_input_plays_to_the_end():
    start = time.monotonic()
    with open("/dev/null", "rb") as null:
        child = finished([TUNEPLAY], 60, "tuneplay </dev/null", stdin=null,
                         capture_output=True, env=ENV, start_new_session=True)
    seconds = time.monotonic() - start
    check(child.returncode == 0, f"tuneplay </dev/null ends with 0 (is {child.returncode})")
    # One play plus one to two ticks of calibration, plus start-up and the
    # sound output's last buffer.
    check(SONG_SECONDS + 0.05 < seconds < SONG_SECONDS + 0.8,
          f"... after the whole song ({seconds:.2f} s, song {SONG_SECONDS:.2f} s)")


def main():
    for test in (test_tunesmith, test_key_from_a_pipe, test_title_box_and_esc, test_keys_in_the_pane,
                 test_ctrl_c_restores_the_terminal,
                 test_ctrl_z_gives_the_terminal_back_until_continued,
                 test_show_text_0_touches_nothing,
                 test_end_of_input_plays_to_the_end):
        print(f"-- {test.__name__}", flush=True)
        test()
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
