"""tmux's `capture-pane -p -e -N` output read back into cells: the glyph,
its colours and its attributes, as the pane holds them."""

import re

SGR = re.compile(r"\x1b\[([0-9;:]*)m")
PLAIN = (None, None, False, False, False)


class Cell:
    """One character cell. Colours are None (the terminal's default),
    ("ansi", n) for the 8/16/256-colour indexes, or ("rgb", 0xRRGGBB)."""

    __slots__ = ("char", "fg", "bg", "bold", "blink", "reverse")

    def __init__(self, char, style):
        self.char = char
        self.fg, self.bg, self.bold, self.blink, self.reverse = style

    def look(self):
        return (self.fg, self.bg, self.bold, self.blink)

    def plain(self):
        """Nothing set: default colours, no attribute."""
        return (self.fg, self.bg, self.bold, self.blink, self.reverse) == PLAIN

    def __repr__(self):
        return f"Cell({self.char!r}, fg={self.fg}, bg={self.bg})"


def _colour(numbers, i):
    """The colour of an extended 38/48 setting at i; it and how many
    numbers it took."""
    if numbers[i + 1] == 2:
        r, g, b = numbers[i + 2:i + 5]
        return ("rgb", (r << 16) | (g << 8) | b), 5
    return ("ansi", numbers[i + 2]), 3


def _apply(numbers, style):
    fg, bg, bold, blink, reverse = style
    i = 0
    while i < len(numbers):
        n, used = numbers[i], 1
        if n == 0:
            fg, bg, bold, blink, reverse = PLAIN
        elif n in (1, 22):
            bold = n == 1
        elif n in (5, 25):
            blink = n == 5
        elif n in (7, 27):
            reverse = n == 7
        elif 30 <= n <= 37 or 90 <= n <= 97:
            fg = ("ansi", n - 30 if n < 90 else n - 90 + 8)
        elif 40 <= n <= 47 or 100 <= n <= 107:
            bg = ("ansi", n - 40 if n < 100 else n - 100 + 8)
        elif n == 39:
            fg = None
        elif n == 49:
            bg = None
        elif n in (38, 48) and i + 1 < len(numbers):
            colour, used = _colour(numbers, i)
            if n == 38:
                fg = colour
            else:
                bg = colour
        i += used
    return (fg, bg, bold, blink, reverse)


def parse_capture(text, width=None, height=None):
    """Rows of Cells; the style carries over from line to line, as tmux
    writes it. With a width, short rows are filled up with blanks in the
    style at their end; with a height, the blank rows tmux leaves out at the
    bottom are put back."""
    style = PLAIN
    rows = []
    for line in text.rstrip("\n").split("\n"):
        cells = []
        position = 0
        while position < len(line):
            if line[position] == "\x1b":
                match = SGR.match(line, position)
                if not match:
                    raise AssertionError(
                        f"unexpected sequence in capture: {line[position:position + 10]!r}")
                style = _apply([int(n) if n else 0 for n in re.split("[;:]", match.group(1))],
                               style)
                position = match.end()
                continue
            cells.append(Cell(line[position], style))
            position += 1
        if width is not None:
            cells += [Cell(" ", style) for _ in range(width - len(cells))]
        rows.append(cells)
    while height is not None and len(rows) < height:
        rows.append([Cell(" ", style) for _ in range(width or 0)])
    return rows


def row_text(cells):
    return "".join(cell.char for cell in cells)


def colour_sequences(raw):
    """The colour and attribute settings in terminal output bytes, beyond a
    plain reset."""
    return [m.group(0) for m in re.finditer(rb"\x1b\[([0-9;:]*)m", raw)
            if m.group(1) not in (b"", b"0")]
