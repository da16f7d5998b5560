#!/usr/bin/env python3
"""tuneplay as a person runs it: in an 80 x 25 tmux pane (its own tmux
server), and with standard input from a pipe and from /dev/null. Checks what
is seen on the screen, the exit codes, the rough run time and the terminal's
mode after every way out. Sound is not measured here: SDL is given an audio
driver that does not exist, so the program plays silently, with the timing
and exit codes it has with sound."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BIN_DIR = os.environ.get("BIN_DIR", "")
TUNEPLAY = os.path.join(BIN_DIR, "tuneplay")
TUNESMITH = os.path.join(BIN_DIR, "tunesmith")
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", SDL_AUDIODRIVER="none-such",
           TERM="xterm-256color")
# One play of the shipped song, in units of one tick / 55.
SONG_SECONDS = 11742 * (65536 / 1193182) / 55

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def pane_runner(program, out_dir):
    """Runs inside the pane as a small job-control shell: the program runs
    as the terminal's foreground process group, so that Ctrl-C and Ctrl-Z
    reach it alone. Records the terminal's mode before and after, a stop
    (then waits for the test's "continue" file to continue the program), and
    the exit status (negative: the signal it died by)."""
    stty = lambda: subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    before = stty()
    child = subprocess.Popen([program], process_group=0,
                             preexec_fn=lambda: signal.signal(signal.SIGTTOU, signal.SIG_DFL))
    os.tcsetpgrp(0, child.pid)
    with open(os.path.join(out_dir, "pid"), "w") as f:
        f.write(str(child.pid))
    while True:
        _, status = os.waitpid(child.pid, os.WUNTRACED)
        os.tcsetpgrp(0, os.getpgrp())
        if not os.WIFSTOPPED(status):
            break
        open(os.path.join(out_dir, "stopped"), "w").close()
        while not os.path.exists(os.path.join(out_dir, "continue")):
            time.sleep(0.02)
        os.tcsetpgrp(0, child.pid)
        os.kill(child.pid, signal.SIGCONT)
    code = os.waitstatus_to_exitcode(status)
    after = stty()
    with open(os.path.join(out_dir, "result.tmp"), "w") as f:
        f.write(f"{code}\n{before}{after}")
    os.rename(os.path.join(out_dir, "result.tmp"), os.path.join(out_dir, "result"))
    time.sleep(60)


class Pane:
    def __init__(self, program, fill_lines=0):
        self.socket = f"tuneplay-e2e-{os.getpid()}-{time.monotonic_ns()}"
        self.dir = tempfile.mkdtemp(prefix="tuneplay-e2e-")
        fill = f"seq 1 {fill_lines}; " if fill_lines else ""
        command = (f"{fill}exec python3 {os.path.abspath(__file__)} --pane-runner "
                   f"{program} {self.dir}")
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", command)
        self.tmux("set-option", "-g", "status", "off")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, env=ENV).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")[:25]

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def wait_for_screen(self, text, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(text in row for row in self.screen()):
                return True
            time.sleep(0.05)
        return False

    def result(self, timeout=20.0):
        path = os.path.join(self.dir, "result")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not os.path.exists(path):
            time.sleep(0.05)
        if not os.path.exists(path):
            return None, None, None
        code, before, after = open(path).read().split("\n")[:3]
        return int(code), before, after

    def close(self):
        self.tmux("kill-server")
        shutil.rmtree(self.dir, ignore_errors=True)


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
        check(code == -signal.SIGINT, f"Ctrl-C ends it by SIGINT (is {code})")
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
        stopped_file = os.path.join(pane.dir, "stopped")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not os.path.exists(stopped_file):
            time.sleep(0.02)
        check(os.path.exists(stopped_file), "Ctrl-Z stops the program")
        stopped = mode()
        open(os.path.join(pane.dir, "continue"), "w").close()
        time.sleep(0.3)
        resumed = mode()
        # Stopped during the first tone's calibration, as likely as not: the
        # delay left the stop out and still plays notes of their length.
        check(not os.path.exists(os.path.join(pane.dir, "result")),
              "continued, the song plays on")
        pane.tmux("send-keys", "a")
        code, before, after = pane.result()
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
            code, _, _ = pane.result()
            check(code == 0, f"the quiet song plays to its end (exit code {code})")
            check(pane.screen() == shown and pane.cursor() == position,
                  "with show-text 0 the screen and cursor stay as they were")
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
        check(SONG_SECONDS + 0.05 < seconds < SONG_SECONDS + 0.2,
              f"... as long as one play and the calibration ({seconds:.2f} s)")
        check(rendered.stderr == b"",
              f"... and shows no progress where standard error is no terminal: {rendered.stderr!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_key_from_a_pipe():
    start = time.monotonic()
    child = subprocess.run([TUNEPLAY], input=b"a", capture_output=True, env=ENV,
                           start_new_session=True, timeout=60)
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
        child = subprocess.run([TUNEPLAY], stdin=null, capture_output=True, env=ENV,
                               start_new_session=True, timeout=60)
    seconds = time.monotonic() - start
    check(child.returncode == 0, f"tuneplay </dev/null ends with 0 (is {child.returncode})")
    # One play plus one to two ticks of calibration, plus start-up and the
    # sound output's last buffer.
    check(SONG_SECONDS + 0.05 < seconds < SONG_SECONDS + 0.8,
          f"... after the whole song ({seconds:.2f} s, song {SONG_SECONDS:.2f} s)")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--pane-runner":
        pane_runner(sys.argv[2], sys.argv[3])
        return 0
    for test in (test_tunesmith, test_key_from_a_pipe, test_title_box_and_esc, test_keys_in_the_pane,
                 test_ctrl_c_restores_the_terminal,
                 test_ctrl_z_gives_the_terminal_back_until_continued,
                 test_show_text_0_touches_nothing,
                 test_end_of_input_plays_to_the_end):
        print(f"-- {test.__name__}", flush=True)
        test()
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
