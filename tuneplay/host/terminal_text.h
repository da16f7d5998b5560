#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/screen_cursor.h"

// What a terminal is sent in place of the PC's text screen services.
namespace tuneplay {

inline constexpr std::string_view kResetAttributes = "\x1b[0m";

// The colours of a PC text attribute as a terminal's graphic rendition.
std::string AttributeSequence(std::uint8_t attribute);

// The window becomes spaces in the attribute's colours, and those colours
// stay on for the text written next, as the PC's cells keep their attribute;
// the cursor stays. The whole 80 x 25 screen clears the whole terminal,
// whatever its size.
std::string BlankWindowSequence(std::uint8_t attribute, int topRow, int leftColumn, int bottomRow,
                                int rightColumn);

std::string CursorSequence(int row, int column);

// The 80 x 25 screen scrolls up one row, whatever the terminal's size, and
// the cursor stands on its last row at this column.
std::string ScrollSequence(int column);

// Text written at the cursor as the PC's console writes it: CR, LF, BS, BEL
// and TAB act as there, every other byte shows its code page 437 glyph in
// UTF-8. It follows the cursor as the PC moves it, breaks the line itself
// after column 79 and scrolls the 25 rows below the last, so that the text
// stands as on the 80 x 25 screen on a terminal of any size.
class ScreenText {
 public:
  void MoveTo(int row, int column) { cursor_ = {row, column}; }
  ScreenCursor Cursor() const { return cursor_; }
  // The terminal's text for the bytes before the first "$" of text.
  std::string Write(std::span<const std::uint8_t> text);

 private:
  // A glyph at the cursor, and the cursor on past it.
  void Put(std::string& out, std::uint8_t byte);

  ScreenCursor cursor_;
};

}  // namespace tuneplay
