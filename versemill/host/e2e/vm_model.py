"""What versemill's screen should show, worked out independently of the
program: the console (windows, wrap, scroll), the word file, the random
source, the verse patterns and the article rule, in a few lines each."""

import re

COLUMNS, ROWS = 80, 25
GREY_ON_BLACK, BLACK_ON_GREY = 0x07, 0x70
# The last clearing's grey on black, which the Linux host shows in the
# terminal's own default colours (a light-themed terminal stays light).
TERMINAL_DEFAULT = -1

GROUPS = {1: (4, 0), 2: (50, 4), 3: (50, 54), 4: (14, 104), 5: (6, 118)}
PATTERNS = {
    1: ([[1, 2, 3], [1, 3, 4, 5, 1, 3], [2, 3]], b"..."),
    2: ([[2, 5, 1, 3], [1, 2, 3, 5, 1, 3], [2, 3]], b";"),
    3: ([[1, 2, 3], [5, 1, 2, 3], [1, 3, 4]], b";"),
    4: ([[1, 2, 3, 4], [1, 2, 3], [5, 1, 2, 3]], b";"),
}
MISSING_FILE = [b"Please check to see that the file <HAIKU.DAT> is ",
                b"in the same directory as this program."]


def program_texts(source_dir):
    """Title, credit and prompt as the core spells them."""
    with open(f"{source_dir}/versemill/core/program.h", encoding="utf-8") as f:
        header = f.read()
    def text(name):
        return re.search(name + r' = "([^"]*)"', header).group(1).encode("ascii")
    return text("kTitleText"), text("kCreditText"), text("kPromptText")


def load_words(data):
    """124 entries from the bytes of a word file (None: the file is missing)."""
    if data is None:
        return [b" "] * 125
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    words, position = [b""], 0
    for _ in range(124):
        line_end = data.find(b"\r", position)
        line = data[position:] if line_end < 0 else data[position:line_end]
        words.append(line[:15])
        if line_end < 0:
            position = len(data)
        else:
            position = line_end + 1
            if data[position:position + 1] == b"\n":
                position += 1
    return words


def agree_articles(line):
    vowels = b"AEIOUaeiou"
    def vowel_at(text, p):  # 0-based p
        return p >= len(text) or text[p] in vowels
    line = bytearray(line)
    length = len(line)
    for i in range(0, max(0, length - 2)):
        if line[i:i + 3] == b" a " and vowel_at(line, i + 3):
            line[i + 2:i + 2] = b"n"
            del line[255:]
    length = len(line)
    for i in range(0, max(0, length - 2)):
        if line[i:i + 4] == b" an " and not vowel_at(line, i + 4):
            del line[i + 2]
    return bytes(line)


class Random:
    def __init__(self):
        self.seed = 0

    def reseed(self, hour, minute, second, hundredths):
        self.seed = (second << 24) | (hundredths << 16) | (hour << 8) | minute

    def draw(self, n):
        self.seed = (self.seed * 134775813 + 1) & 0xFFFFFFFF
        return 0 if n == 0 else (self.seed >> 16) % n

    def pick(self, group):
        count, base = GROUPS[group]
        while True:
            index = self.draw(count) + base
            if index > 0:
                return index


class Screen:
    """The text screen with the console's rules for writing into a window."""

    def __init__(self, attribute=GREY_ON_BLACK):
        self.cells = {(c, r): (0x20, attribute)
                      for c in range(1, COLUMNS + 1) for r in range(1, ROWS + 1)}
        self.window = (1, 1, COLUMNS, ROWS)
        self.column, self.row = 1, 1
        self.attribute = attribute

    def set_window(self, left, top, right, bottom):
        self.window = (left, top, right, bottom)
        self.column, self.row = left, top

    def clear_window(self):
        left, top, right, bottom = self.window
        for r in range(top, bottom + 1):
            for c in range(left, right + 1):
                self.cells[(c, r)] = (0x20, self.attribute)
        self.column, self.row = left, top

    def place(self, column, row):
        self.column = self.window[0] + column - 1
        self.row = self.window[1] + row - 1

    def line_feed(self):
        left, top, right, bottom = self.window
        if self.row < bottom:
            self.row += 1
            return
        for r in range(top, bottom):
            for c in range(left, right + 1):
                self.cells[(c, r)] = self.cells[(c, r + 1)]
        for c in range(left, right + 1):
            self.cells[(c, bottom)] = (0x20, self.attribute)

    def write_text(self, text):
        left, _, right, _ = self.window
        for code in text:
            if code == 7:
                continue
            if code == 8:
                self.column = max(left, self.column - 1)
            elif code == 10:
                self.line_feed()
            elif code == 13:
                self.column = left
            else:
                self.cells[(self.column, self.row)] = (code, self.attribute)
                self.column += 1
                if self.column > right:
                    self.column = left
                    self.line_feed()

    def end_line(self):
        self.write_text(b"\r\n")

    def write_line(self, text):
        self.write_text(text)
        self.end_line()


class Versemill:
    """The program's run: the start screen, one verse a key, the end."""

    def __init__(self, source_dir, word_file):
        self.title, self.credit, self.prompt = program_texts(source_dir)
        self.words = load_words(word_file)
        self.random = Random()
        self.screen = Screen()
        self.quit = False
        s = self.screen
        s.clear_window()
        s.set_window(2, 2, 79, 24)
        s.attribute = BLACK_ON_GREY
        s.place(10, 1)
        s.write_line(self.title)
        s.place(33, 1)
        s.write_line(self.credit)
        s.place(12, 22)
        s.write_line(self.prompt)
        s.set_window(10, 5, 60, 20)
        for _ in range(15):
            s.write_line(b" " * 50)
        if word_file is None:
            for line in MISSING_FILE:
                s.write_line(line)

    def verse_entries(self, pattern):
        """The entry numbers a verse picks, line by line (random state moves on)."""
        lines, _ = PATTERNS[pattern]
        return [[self.random.pick(group) for group in groups] for groups in lines]

    def key(self, code, time):
        """One character code read by the program, at time (h, m, s, hundredths)."""
        s = self.screen
        if code == 13:
            s.clear_window()
        elif code in (ord("q"), ord("Q")):
            self.quit = True
        self.random.reseed(*time)
        draw = self.random.draw(4)
        pattern = 4 if draw == 0 else draw
        for _ in range(3):
            s.end_line()
        s.end_line()
        s.write_line(b"Pattern #%d" % pattern)
        _, punctuation = PATTERNS[pattern]
        for number, entries in enumerate(self.verse_entries(pattern)):
            line = b"".join(b" " + self.words[e] for e in entries)
            line = agree_articles(line)
            if number == 0:
                line += punctuation
            s.write_line(line)
        return pattern

    def press(self, key, time):
        """A key as (character, scan code); one without a character gives two."""
        character, scan = key
        self.key(character, time)
        if character == 0:
            self.key(scan, time)

    def end(self):
        s = self.screen
        s.attribute = TERMINAL_DEFAULT
        s.set_window(1, 1, COLUMNS, ROWS)
        s.clear_window()

    def break_key(self):
        self.screen.write_line(b"^C")
