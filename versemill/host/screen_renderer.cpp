/*
 * Brings the terminal up to date by appending to a string only what differs from the last frame.
 * Render compares each cell with shown_, and for a changed one moves the cursor, switches the
 * attribute and writes the glyph. The tracked cursor and attribute let it leave out sequences the
 * terminal does not need, so they must match the terminal's real state; after other output,
 * ForgetCursor or Invalidate has to come before the next Render.
 */
#include "host/screen_renderer.h"

#include "common/cp437.h"

namespace versemill::host {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// Default colours, cursor home, clear the whole terminal.
constexpr std::string_view kClearTerminal = "\x1b[0m\x1b[H\x1b[2J";

bool SameCell(const Cell& a, const Cell& b) {
  return a.character == b.character && a.attribute == b.attribute;
}

}  // namespace

std::string CursorPosition(int column, int row) {
  if (column == 1 && row == 1) return "\x1b[H";
  if (column == 1) return "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void ScreenRenderer::Invalidate() {
  valid_ = false;
  ForgetCursor();
}

// Columns and rows count from 1, so 0 means unknown and makes the next MoveTo send an absolute
// position. The cells in shown_ still count as drawn.
void ScreenRenderer::ForgetCursor() {
  cursorColumn_ = 0;
  cursorRow_ = 0;
  attribute_.reset();
}

void ScreenRenderer::AppendGlyph(std::string& out, std::uint8_t character) const {
  if (glyphMode_ == GlyphMode::kUtf8)
    cp437::AppendUtf8(out, character);
  else
    out += cp437::ToAscii(character);
}

void ScreenRenderer::MoveTo(const TextScreen& screen, int column, int row, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  const std::string absolute = CursorPosition(column, row);
  const int fromColumn = cursorColumn_;
  const int fromRow = cursorRow_;
  cursorColumn_ = column;
  cursorRow_ = row;
  if (fromRow != 0 && column == 1 && row == fromRow) {
    out += '\r';
    return;
  }
  if (fromRow != 0 && column == 1 && row == fromRow + 1) {
    out.append("\r\n");  // the known row is at most 24 here, so LF never scrolls
    return;
  }
  // A row of 0 never gets in here, as the target row is at least 1. Moving from column 10 to 12
  // takes four bytes as ESC [ 2 C but two as rewritten ASCII cells; from a gap of four on, the
  // sequence is no longer than the rewrite and is used.
  if (fromRow == row && column > fromColumn) {
    const int gap = column - fromColumn;
    const std::string forward =
        gap == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(gap) + "C";
    // Writing the unchanged cells in between again is shorter for a small
    // gap, when they are in the attribute the terminal draws with.
    std::string rewrite;
    bool possible = attribute_.has_value();
    for (int c = fromColumn; possible && c < column; ++c) {
      const Cell& cell = screen.At(c, row);
      if (cell.attribute != *attribute_) possible = false;
      AppendGlyph(rewrite, cell.character);
    }
    if (possible && rewrite.size() < forward.size() && rewrite.size() < absolute.size()) {
      out += rewrite;
      return;
    }
    if (forward.size() < absolute.size()) {
      out += forward;
      return;
    }
  }
  out += absolute;
}

void ScreenRenderer::Render(const TextScreen& screen, std::string& out) {
  bool wroteCells = false;
  if (!valid_) {
    out += kHideCursor;
    out += kClearTerminal;
    cursorColumn_ = 1;
    cursorRow_ = 1;
    attribute_.reset();
    wroteCells = true;
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const std::size_t index = static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
      const Cell& cell = screen.cells[index];
      // After Invalidate the terminal has just been cleared and shown_ is out of date, so every
      // cell is drawn, blanks included.
      if (valid_ && SameCell(cell, shown_[index])) continue;
      if (!wroteCells) {
        out += kHideCursor;
        wroteCells = true;
      }
      MoveTo(screen, column, row, out);
      AppendAttributeChange(out, attribute_, cell.attribute, colourMode_);
      attribute_ = cell.attribute;
      AppendGlyph(out, cell.character);
      shown_[index] = cell;
      // Only the position is given up here; attribute_ still holds for the next cell.
      if (column == kColumns) {
        cursorColumn_ = 0;  // at the right margin: where the next one goes differs
        cursorRow_ = 0;
      } else {
        ++cursorColumn_;
      }
    }
  }
  valid_ = true;

  // The program's cursor may lie outside the screen; it is shown at the nearest edge, column 0 as
  // column 1.
  int column = screen.cursorColumn;
  int row = screen.cursorRow;
  if (column < 1) column = 1;
  if (column > kColumns) column = kColumns;
  if (row < 1) row = 1;
  if (row > kRows) row = kRows;
  MoveTo(screen, column, row, out);
  // The cursor was hidden only if cells were written. A frame that just moves it sends the move
  // alone, and one without any change can append nothing.
  if (wroteCells) out += kShowCursor;
}

}  // namespace versemill::host
