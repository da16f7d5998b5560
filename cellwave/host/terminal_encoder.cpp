/*
 * Turns the difference between two frames of cells into terminal bytes. EncodeFrameChanges walks
 * the cells and, for each changed one, moves the cursor, sends the colours that differ and writes
 * a glyph. The helpers share the TerminalPen, which must match what the terminal holds once it has
 * taken the bytes; output that bypasses the pen would put later cells in the wrong place or
 * colour. EncodeClear gives the pen a known background, and WholeUnitEnd finds where such output
 * can stop early.
 */
#include "terminal_encoder.h"

#include <cstddef>
#include <string_view>

namespace cellwave {

namespace {

// UTF-8 of U+2580 and U+2584.
constexpr std::string_view kUpperHalf = "\xE2\x96\x80";
constexpr std::string_view kLowerHalf = "\xE2\x96\x84";
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// Digits are found lowest first and appended in reverse. The do-while makes 0 one digit, and ten
// digits hold the largest 32-bit value.
void AppendNumber(std::string& out, std::uint32_t value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out += digits[--count];
}

// "38;2;r;g;b" or "38;5;n" for the foreground, 48 for the background; a
// basic colour n is 30 + n (90 + n - 8 when bright), 40 + n (100 + n - 8).
void AppendColourParameter(std::string& out, int selector, std::uint32_t colour,
                           ColourDepth depth) {
  if (depth == ColourDepth::k16 || depth == ColourDepth::k8) {
    const std::uint32_t base = selector == 38 ? 30 : 40;
    // Colour 9 as a background is 40 + 60 + 9 - 8 = 101.
    AppendNumber(out, colour < 8 ? base + colour : base + 60 + colour - 8);
    return;
  }
  AppendNumber(out, static_cast<std::uint32_t>(selector));
  if (depth == ColourDepth::kTrueColour) {
    out += ";2;";
    AppendNumber(out, (colour >> 16) & 0xFF);
    out += ';';
    AppendNumber(out, (colour >> 8) & 0xFF);
    out += ';';
    AppendNumber(out, colour & 0xFF);
  } else {
    out += ";5;";
    AppendNumber(out, colour);
  }
}

void SetColours(std::uint32_t foreground, std::uint32_t background, ColourDepth depth,
                TerminalPen& pen, std::string& out) {
  const bool newForeground = foreground != pen.foreground;
  const bool newBackground = background != pen.background;
  if (!newForeground && !newBackground) return;
  // Both changes share one sequence: 208 on 16 at 256 colours is ESC [38;5;208;48;5;16m.
  out += "\x1b[";
  if (newForeground) AppendColourParameter(out, 38, foreground, depth);
  if (newForeground && newBackground) out += ';';
  if (newBackground) AppendColourParameter(out, 48, background, depth);
  out += 'm';
  pen.foreground = foreground;
  pen.background = background;
}

void MoveTo(int row, int column, TerminalPen& pen, std::string& out) {
  if (pen.row == row && pen.column == column) return;
  // A move right in the same row is relative: from column 4 to 10 is ESC [6C, and a step of 1
  // leaves the number out. An unknown column (-1) needs the absolute form, which counts from 1.
  if (pen.row == row && pen.column >= 0 && pen.column < column) {
    out += "\x1b[";
    if (column - pen.column > 1) AppendNumber(out, static_cast<std::uint32_t>(column - pen.column));
    out += 'C';
  } else {
    out += "\x1b[";
    AppendNumber(out, static_cast<std::uint32_t>(row + 1));
    if (column > 0) {
      out += ';';
      AppendNumber(out, static_cast<std::uint32_t>(column + 1));
    }
    out += 'H';
  }
  pen.row = row;
  pen.column = column;
}

void WriteCell(const CellColours& cell, ColourDepth depth, TerminalPen& pen, std::string& out) {
  // A uniform cell is a blank on its background, never a full block: fonts
  // draw block glyphs with seams between cells.
  if (cell.top == cell.bottom) {
    // Passing the pen's own foreground sends nothing for it, even when it is unknown; a blank does
    // not show it.
    SetColours(pen.foreground, cell.top, depth, pen, out);
    out += ' ';
    return;
  }
  // With red on blue in the pen, a cell with blue above red costs two changes as an upper half and
  // none as a lower half.
  const int upperChanges = (pen.foreground != cell.top) + (pen.background != cell.bottom);
  const int lowerChanges = (pen.foreground != cell.bottom) + (pen.background != cell.top);
  if (lowerChanges < upperChanges) {
    SetColours(cell.bottom, cell.top, depth, pen, out);
    out += kLowerHalf;
  } else {
    SetColours(cell.top, cell.bottom, depth, pen, out);
    out += kUpperHalf;
  }
}

}  // namespace

void EncodeFrameChanges(std::span<const CellColours> shown, std::span<const CellColours> next,
                        const TerminalView& view, int terminalColumns, ColourDepth depth,
                        TerminalPen& pen, std::string& out) {
  bool changed = false;
  std::size_t cell = 0;
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < view.columns; ++column, ++cell) {
      if (shown[cell] == next[cell]) continue;
      if (!changed) {
        out += kBeginUpdate;
        changed = true;
      }
      const int screenColumn = view.screenColumn + column;
      MoveTo(view.screenRow + row, screenColumn, pen, out);
      WriteCell(next[cell], depth, pen, out);
      // After the last column a terminal may wrap or wait to wrap, so the
      // cursor's place is only known when it is not there.
      pen.column = screenColumn + 1 < terminalColumns ? screenColumn + 1 : -1;
    }
  }
  if (changed) out += kEndUpdate;
}

void EncodeClear(std::uint32_t black, ColourDepth depth, TerminalPen& pen, std::string& out) {
  // The clear fills with the current background, so the colour goes first. The 0 also resets the
  // foreground, which is why the pen forgets it.
  out += "\x1b[0;";
  AppendColourParameter(out, 48, black, depth);
  out += "m\x1b[2J";
  pen.foreground = kUnknownColour;
  pen.background = black;
}

// Scans from the first byte, which must begin a unit, because a byte alone does not tell whether
// it is inside a sequence. With cut 2 in ESC [31m the result is 5.
std::size_t WholeUnitEnd(std::string_view bytes, std::size_t cut) {
  std::size_t end = 0;
  while (end < cut && end < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[end++]);
    if (lead == 0x1B) {
      // ESC [ with its parameters and intermediates, then one final byte;
      // else ESC and one byte.
      if (end < bytes.size() && bytes[end] == '[') {
        ++end;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      }
      ++end;
    } else if (lead >= 0xC0) {
      while (end < bytes.size() && (static_cast<std::uint8_t>(bytes[end]) & 0xC0) == 0x80) ++end;
    }
  }
  // A sequence that breaks off can carry end one past the last byte.
  return end < bytes.size() ? end : bytes.size();
}

}  // namespace cellwave
