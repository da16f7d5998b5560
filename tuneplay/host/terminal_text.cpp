/*
 * Translates PC screen operations into terminal escape sequences and UTF-8 text. The free
 * functions build sequences from their arguments alone, with rows and columns counted from 0.
 * ScreenText keeps a cursor between calls: Write sorts each byte by its action, moves that cursor
 * and appends the matching output, and Put turns line ends into breaks or scrolls. The strings are
 * returned for the caller to send in order, since each assumes the terminal's cursor is where the
 * previous one left it.
 */
#include "host/terminal_text.h"

#include <array>
#include <cstdio>

#include "common/cp437.h"

namespace tuneplay {
namespace {

// The PC's colour numbers (blue = 1, red = 4) in the terminal's (red = 1).
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};
// Esc 7 and Esc 8 (octal escapes, as a hex one would take the digit in).
constexpr std::string_view kSaveCursor = "\0337";
constexpr std::string_view kRestoreCursor = "\0338";

}  // namespace

std::string AttributeSequence(std::uint8_t attribute) {
  // Attribute 0x1E gives foreground 6, mapped to 3, plus 90 for the bright bit = 93, and
  // background 1, mapped to 4, plus 40 = 44. The top bit is masked away.
  const int foreground = kTerminalColour[attribute & 7] + ((attribute & 8) != 0 ? 90 : 30);
  const int background = kTerminalColour[(attribute >> 4) & 7] + 40;
  char text[40];
  std::snprintf(text, sizeof text, "\x1b[0;%d;%dm", foreground, background);
  return text;
}

std::string CursorSequence(int row, int column) {
  char text[40];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  return text;
}

std::string BlankWindowSequence(std::uint8_t attribute, int topRow, int leftColumn, int bottomRow,
                                int rightColumn) {
  std::string out = AttributeSequence(attribute);
  if (topRow == 0 && leftColumn == 0 && bottomRow >= kScreenRows - 1 &&
      rightColumn >= kScreenColumns - 1) {
    return out + "\x1b[2J";
  }
  // Saved after the colours are set, because Esc 8 also brings back the attributes that Esc 7
  // saved; the other way round the new colours would be lost.
  out += kSaveCursor;
  for (int row = topRow; row <= bottomRow; ++row) {
    out += CursorSequence(row, leftColumn);
    // Both edges belong to the window: columns 10 to 19 take 10 spaces. rightColumn must not be
    // less than leftColumn, as the width is cast to an unsigned type.
    out.append(static_cast<std::size_t>(rightColumn - leftColumn + 1), ' ');
  }
  return out.append(kRestoreCursor);
}

std::string ScrollSequence(int column) {
  std::string out(kSaveCursor);
  // Setting the margins sends the cursor home, so it is saved and restored around that. It must
  // already be on row 25, since Esc D scrolls only from the bottom margin; resetting the margins
  // homes it again, hence the final move.
  out += "\x1b[1;25r";
  out += kRestoreCursor;
  out +=
      "\x1b"
      "D\x1b[r";
  return out + CursorSequence(kScreenRows - 1, column);
}

void ScreenText::Put(std::string& out, std::uint8_t byte) {
  cp437::AppendUtf8(out, byte);
  const ScreenCursor::Move move = cursor_.Advance();
  // The carriage return is explicit, so the next glyph starts at column 0 even where the terminal
  // takes a newline as a plain line feed.
  if (move == ScreenCursor::Move::kNextRow) out += "\r\n";
  if (move == ScreenCursor::Move::kScrolled) out += ScrollSequence(0);
}

std::string ScreenText::Write(std::span<const std::uint8_t> text) {
  std::string out;
  for (const std::uint8_t byte : text) {
    if (byte == '$') break;
    switch (ActionOf(byte)) {
      case ConsoleAction::kGlyph:
        Put(out, byte);
        break;
      case ConsoleAction::kCarriageReturn:
        cursor_.CarriageReturn();
        out += '\r';
        break;
      case ConsoleAction::kLineFeed:
        // Index, not a newline: the terminal may turn a newline into CR LF.
        out += cursor_.LineFeed() == ScreenCursor::Move::kScrolled ? ScrollSequence(cursor_.column)
                                                                   : "\x1b"
                                                                     "D";
        break;
      case ConsoleAction::kBackspace:
        cursor_.Backspace();
        out += '\b';
        break;
      case ConsoleAction::kBell:
        out += '\a';
        break;
      case ConsoleAction::kTab:
        // The count is taken once, before Put starts moving the cursor. Going through Put lets the
        // spaces wrap and scroll like other glyphs.
        for (int spaces = cursor_.TabSpaces(); spaces > 0; --spaces) Put(out, ' ');
        break;
    }
  }
  return out;
}

}  // namespace tuneplay
