"""Runs versemill the way a person does, in an 80 x 25 tmux pane of a tmux
server of its own, and reads back what the pane shows: characters, colours
and the cursor. Also: the exit status, the terminal modes before and after
(stty -g) and the process id, written by a small wrapper script."""

import glob
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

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

_counter = 0


def faketime_library():
    """Debian's libfaketime, which the faketime package installs."""
    for path in glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob(
            "/usr/lib/faketime/libfaketime.so.1"):
        return path
    raise AssertionError("libfaketime not found (Debian package faketime)")


class Cell:
    __slots__ = ("char", "fg", "bg", "bold", "blink")

    def __init__(self, char, fg, bg, bold, blink):
        self.char, self.fg, self.bg, self.bold, self.blink = char, fg, bg, bold, blink

    def look(self):
        return (self.fg, self.bg, self.bold, self.blink)


def look_of(attribute, mode):
    """How tmux holds a PC attribute that versemill sent in a colour mode:
    (foreground, background, bold, blink), colours as ("rgb", 0xRRGGBB) or
    ("ansi", n)."""
    fg, bg, blink = attribute & 15, (attribute >> 4) & 7, bool(attribute & 0x80)
    if mode == "truecolour":
        return (("rgb", VGA[fg]), ("rgb", VGA[bg]), False, blink)
    if mode == "ansi16":
        return (("ansi", PC_TO_ANSI[fg & 7] + (8 if fg >= 8 else 0)), ("ansi", PC_TO_ANSI[bg]),
                False, blink)
    return (("ansi", PC_TO_ANSI[fg & 7]), ("ansi", PC_TO_ANSI[bg]), fg >= 8, blink)


def parse_capture(text, width):
    """capture-pane -p -e -N output to rows of Cells (colour state carries
    over from line to line, as tmux writes it)."""
    fg = bg = None
    bold = blink = False
    rows = []
    for line in text.split("\n"):
        cells = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b":
                match = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
                if not match:
                    raise AssertionError(f"unexpected sequence in capture: {line[i:i+10]!r}")
                numbers = [int(n) if n else 0 for n in re.split("[;:]", match.group(1))]
                j = 0
                while j < len(numbers):
                    n = numbers[j]
                    if n == 0:
                        fg = bg = None
                        bold = blink = False
                    elif n == 1:
                        bold = True
                    elif n == 22:
                        bold = False
                    elif n == 5:
                        blink = True
                    elif n == 25:
                        blink = False
                    elif 30 <= n <= 37:
                        fg = ("ansi", n - 30)
                    elif 90 <= n <= 97:
                        fg = ("ansi", n - 90 + 8)
                    elif n == 39:
                        fg = None
                    elif 40 <= n <= 47:
                        bg = ("ansi", n - 40)
                    elif 100 <= n <= 107:
                        bg = ("ansi", n - 100 + 8)
                    elif n == 49:
                        bg = None
                    elif n in (38, 48) and numbers[j + 1] == 2:
                        colour = ("rgb", (numbers[j + 2] << 16) | (numbers[j + 3] << 8) | numbers[j + 4])
                        if n == 38:
                            fg = colour
                        else:
                            bg = colour
                        j += 4
                    elif n in (38, 48) and numbers[j + 1] == 5:
                        colour = ("ansi", numbers[j + 2])
                        if n == 38:
                            fg = colour
                        else:
                            bg = colour
                        j += 2
                    j += 1
                i += len(match.group(0))
            else:
                cells.append(Cell(line[i], fg, bg, bold, blink))
                i += 1
        while len(cells) < width:
            cells.append(Cell(" ", fg, bg, bold, blink))
        rows.append(cells)
    return rows


class Pane:
    """One tmux server with one pane running versemill through a wrapper."""

    def __init__(self, width=80, height=25):
        global _counter
        _counter += 1
        self.socket = f"versemill-e2e-{os.getpid()}-{_counter}"
        self.dir = tempfile.mkdtemp(prefix="versemill-e2e-")
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)
        self.width, self.height = width, height
        self.config = os.path.join(self.dir, "tmux.conf")
        with open(self.config, "w") as f:
            f.write("set -g status off\nset -g default-terminal tmux-256color\n"
                    "set -g history-limit 100\n")
        self.started = False

    # --- set-up ---
    def word_file(self, data=None, name="haiku.dat"):
        """The fixture word file (or other bytes) in the working directory."""
        if data is None:
            shutil.copy(FIXTURE, os.path.join(self.work, name))
        else:
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(data)

    def start(self, clock=None, colorterm="truecolor", term="tmux-256color",
              locale="C.UTF-8", stdout=None, stdin=None, job_control=False, wait=True):
        """Starts versemill in the pane. clock: a FAKETIME setting for libfaketime;
        stdout: a file name in the working directory to redirect it to;
        stdin: a file to read standard input from instead of the pane;
        job_control: versemill runs as the foreground job of a job-control
        shell (job_shell.py), in a process group of its own."""
        env = ["env", "-i", f"PATH={os.environ.get('PATH', '/usr/bin:/bin')}",
               f"TERM={term}", f"LANG={locale}", f"LC_ALL={locale}", "TZ=UTC"]
        if colorterm:
            env.append(f"COLORTERM={colorterm}")
        if clock:
            # libfaketime preloaded straight into versemill (the faketime
            # command would stand between it and the wrapper as a parent).
            env += [f"LD_PRELOAD={faketime_library()}", f"FAKETIME={clock}"]
        command = env + [VERSEMILL]
        run = " ".join(shlex.quote(part) for part in command)
        if stdout:
            run += " > " + shlex.quote(os.path.join(self.work, stdout))
        if stdin:
            run += " < " + shlex.quote(stdin)
        d = shlex.quote(self.dir)
        script = os.path.join(self.dir, "run.sh")
        if job_control:
            assert not stdout and not stdin, "the job shell redirects nothing"
            job_shell = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
            text = f"exec python3 {shlex.quote(job_shell)} {d} {run}\n"
        else:
            text = (f"while [ ! -e {d}/go ]; do sleep 0.02; done\n"
                    f"stty -g > {d}/stty.before\n"
                    # The shell's own reports ("Terminated") stay out of the
                    # pane; versemill's standard error goes to it.
                    "exec 3>&2 2>/dev/null\n"
                    f"sh -c 'echo $$ > {d}/pid; exec \"$@\" 2>&3 3>&-' sh {run}\n"
                    f"echo $? > {d}/status.tmp && mv {d}/status.tmp {d}/status\n"
                    f"stty -g > {d}/stty.after\n"
                    "exec sleep 3600\n")
        with open(script, "w") as f:
            f.write(text)
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-c", self.work, "-s", "vm", "sh " + shlex.quote(script))
        self.started = True
        if wait:
            self.go()

    def go(self):
        open(os.path.join(self.dir, "go"), "w").close()

    def close(self):
        if self.started:
            try:
                socket_path = self.tmux("display", "-p", "#{socket_path}").strip()
            except AssertionError:
                socket_path = None
            subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if socket_path and os.path.exists(socket_path):
                os.unlink(socket_path)  # tmux leaves it behind
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- driving ---
    def tmux(self, *args):
        # A tmux of our own even when run inside one; UTF-8 for the glyphs.
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
        env["LC_ALL"] = env["LANG"] = "C.UTF-8"
        result = subprocess.run(["tmux", "-L", self.socket, "-f", self.config, *args],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                encoding="utf-8", env=env)
        if result.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def keys(self, *keys):
        """tmux key names (x, Enter, F1, C-c, M-F10, ...), as one write each."""
        self.tmux("send-keys", "-t", "vm", *keys)

    def type(self, text):
        """Literal text, sent at once."""
        self.tmux("send-keys", "-t", "vm", "-l", text)

    def pipe_output(self, file_name):
        """Copies everything the program writes to the terminal into a file."""
        self.tmux("pipe-pane", "-o", "-t", "vm", "cat >> " + shlex.quote(os.path.join(self.dir, file_name)))

    def stop_pipe(self):
        self.tmux("pipe-pane", "-t", "vm")

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "vm", "-x", str(width), "-y", str(height))

    # --- reading back ---
    def capture(self):
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "vm")
        rows = parse_capture(text.rstrip("\n"), self.width)
        return rows[:self.height]

    def text_rows(self):
        return ["".join(cell.char for cell in row) for row in self.capture()]

    def cursor(self):
        """1-based (column, row) of the pane's cursor."""
        x, y = self.tmux("display", "-p", "-t", "vm", "#{cursor_x},#{cursor_y}").strip().split(",")
        return int(x) + 1, int(y) + 1

    def cursor_visible(self):
        return self.tmux("display", "-p", "-t", "vm", "#{cursor_flag}").strip() == "1"

    def file(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def work_file(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    def pid(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            data = self.file("pid")
            if data and data.strip():
                return int(data)
            time.sleep(0.02)
        raise AssertionError("versemill did not start")

    def status(self):
        data = self.file("status")
        return None if data is None else int(data)

    def wait_status(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status = self.status()
            if status is not None:
                # stty.after follows the status at once.
                while self.file("stty.after") is None and time.monotonic() < deadline:
                    time.sleep(0.02)
                return status
            time.sleep(0.02)
        raise AssertionError("versemill did not end")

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
                                f"{look_of(attribute, mode)} (attribute {attribute:02X}h)")
            if len(problems) > 10:
                return problems
    want_cursor = expected_cursor or (expected.column, expected.row)
    if cursor != want_cursor:
        problems.append(f"cursor at {cursor} instead of {want_cursor}")
    return problems
