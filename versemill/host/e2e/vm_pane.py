"""Runs versemill the way a person does, in an 80 x 25 pane of a tmux
server of its own, and reads back what the pane shows: characters, colours
and the cursor. Also: the exit status, the terminal modes before and after
(stty -g) and the process id."""

import os
import shlex
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))

import vm_model  # noqa: E402
from frozen_clock import frozen_clock_env  # noqa: E402
from job_shell import JobShell  # noqa: E402
from pane_capture import parse_capture  # noqa: E402
from program_pane import ProgramPane  # noqa: E402
from test_life import keep_mark  # noqa: E402

BIN_DIR = os.environ.get("BIN_DIR", "")
SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.abspath(os.path.join(
    os.path.dirname(__file__), "..", "..", "..")))
VERSEMILL = os.path.join(BIN_DIR, "versemill")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "haiku.dat")

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# Code page 437 glyphs; Python's codec gives control characters for 00-1F and 7F.
_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CP437 = [(_LOW[b] if b < 32 else "⌂" if b == 0x7F else bytes([b]).decode("cp437"))
         for b in range(256)]


def look_of(attribute, mode):
    """How tmux holds a PC attribute that versemill sent in a colour mode:
    (foreground, background, bold, blink), colours as ("rgb", 0xRRGGBB) or
    ("ansi", n)."""
    if attribute == vm_model.TERMINAL_DEFAULT:
        return (None, None, False, False)
    fg, bg, blink = attribute & 15, (attribute >> 4) & 7, bool(attribute & 0x80)
    if mode == "truecolour":
        return (("rgb", VGA[fg]), ("rgb", VGA[bg]), False, blink)
    if mode == "ansi16":
        return (("ansi", PC_TO_ANSI[fg & 7] + (8 if fg >= 8 else 0)), ("ansi", PC_TO_ANSI[bg]),
                False, blink)
    return (("ansi", PC_TO_ANSI[fg & 7]), ("ansi", PC_TO_ANSI[bg]), fg >= 8, blink)


class Pane:
    """One tmux server with one pane running versemill: quietly between two
    snapshots of the terminal modes, or as the job of a job-control shell."""

    def __init__(self, width=80, height=25):
        self.dir = tempfile.mkdtemp(prefix="versemill-e2e-")
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)
        self.width, self.height = width, height
        self.runner = None
        self.shell = None

    # --- set-up ---
    def word_file(self, data=None, name="haiku.dat"):
        """The fixture word file (or other bytes) in the working directory."""
        if data is None:
            shutil.copy(FIXTURE, os.path.join(self.work, name))
        else:
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(data)

    def start(self, clock=None, colorterm="truecolor", term="tmux-256color",
              locale="C.UTF-8", stdout=None, stdin=None, job_control=False, wait=True,
              program=VERSEMILL):
        """Starts versemill (the one of BIN_DIR, or `program`) in the pane.
        clock: a FAKETIME setting for libfaketime;
        stdout: a file name in the working directory to redirect it to;
        stdin: a file to read standard input from instead of the pane;
        job_control: versemill runs as the foreground job of `dash -i`."""
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": term, "LANG": locale,
               "LC_ALL": locale, "TZ": "UTC"}
        if colorterm:
            env["COLORTERM"] = colorterm
        if clock:
            env.update(frozen_clock_env(clock))
        env = keep_mark(env)  # the test's, even in an environment built from nothing
        run = "env -i " + " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items()) + " " + \
            shlex.quote(program)
        if stdout:
            run += " > " + shlex.quote(os.path.join(self.work, stdout))
        if stdin:
            run += " < " + shlex.quote(stdin)
        if job_control:
            assert not stdout and not stdin and wait, "the job shell takes the plain command"
            self.shell = JobShell(self.width, self.height, workdir=self.work,
                                  prefix="versemill-e2e-")
            self.runner = self.shell.server
            self.shell.start(run)
            return
        self.shell = ProgramPane(run, self.width, self.height, workdir=self.work,
                                 prefix="versemill-e2e-", go=wait)
        self.runner = self.shell.server

    def go(self):
        self.shell.go()

    def close(self):
        if self.shell:
            self.shell.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- driving ---
    def tmux(self, *args):
        return self.runner.run(*args)

    def keys(self, *keys):
        """tmux key names (x, Enter, F1, C-c, M-F10, ...), as one write each."""
        self.runner.keys(*keys)

    def type(self, text):
        """Literal text, sent at once."""
        self.runner.type(text)

    def pipe_output(self, file_name):
        """Copies everything the program writes to the terminal into a file."""
        self.runner.pipe_output(os.path.join(self.dir, file_name))

    def stop_pipe(self):
        self.runner.stop_pipe()

    def resize(self, width, height):
        self.runner.resize(width, height)

    # --- reading back ---
    def capture(self):
        return parse_capture(self.runner.capture(), self.width, self.height)[:self.height]

    def text_rows(self):
        return ["".join(cell.char for cell in row) for row in self.capture()]

    def cursor(self):
        """1-based (column, row) of the pane's cursor."""
        x, y = self.runner.query("#{cursor_x},#{cursor_y}").split(",")
        return int(x) + 1, int(y) + 1

    def cursor_visible(self):
        return self.runner.query("#{cursor_flag}") == "1"

    def file(self, name):
        """A file of the test's own, or one the pane's runner wrote."""
        for directory in (self.dir, self.shell.dir):
            path = os.path.join(directory, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    return f.read()
        return None

    def work_file(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    def pid(self, timeout=10):
        if isinstance(self.shell, JobShell):
            return self.shell.pid
        return self.shell.pid(timeout)

    def status(self):
        if isinstance(self.shell, JobShell):
            return None
        return self.shell.status()

    def wait_status(self, timeout=10):
        if isinstance(self.shell, JobShell):
            if not self.shell.gone(timeout):
                raise AssertionError("versemill did not end")
            return self.shell.finish()
        return self.shell.wait_status(timeout)

    def wait_until(self, condition, timeout=10, what="the screen"):
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the pane shows:\n" +
                                     "\n".join(self.text_rows()))
            time.sleep(0.01)


def screen_differences(rows, cursor, expected, mode, expected_cursor=None):
    """Differences between the captured pane and a vm_model.Screen: text,
    colours and cursor; an empty list when the pane shows exactly that."""
    problems = []
    for r in range(1, 26):
        for c in range(1, 81):
            code, attribute = expected.cells[(c, r)]
            cell = rows[r - 1][c - 1]
            want_char = CP437[code]
            if cell.char != want_char:
                problems.append(f"row {r} column {c}: {cell.char!r} instead of {want_char!r}")
            elif cell.look() != look_of(attribute, mode):
                problems.append(f"row {r} column {c}: colours {cell.look()} instead of "
                                f"{look_of(attribute, mode)} (attribute {attribute & 0xFF:02X}h)")
            if len(problems) > 10:
                return problems
    want_cursor = expected_cursor or (expected.column, expected.row)
    if cursor != want_cursor:
        problems.append(f"cursor at {cursor} instead of {want_cursor}")
    return problems
