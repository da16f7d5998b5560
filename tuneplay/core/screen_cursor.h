#pragma once

#include <cstdint>

namespace tuneplay {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kTabStop = 8;

// What a byte written through DOS does on the PC's console: five control
// bytes act, every other byte shows its code page 437 glyph at the cursor.
enum class ConsoleAction {
  kGlyph,
  kCarriageReturn,  // 0Dh: to column 0
  kLineFeed,        // 0Ah: down a row, scrolling at the bottom
  kBackspace,       // 08h: back a column, not past column 0
  kBell,            // 07h: rings the bell, the cursor stays
  kTab,             // 09h: spaces up to the next multiple of 8
};
ConsoleAction ActionOf(std::uint8_t byte);

// The cursor of the 80 x 25 text screen as DOS moves it while writing: after
// column 79 it goes to column 0 of the next row, and below the last row the
// screen scrolls up one row, leaving the cursor on the last row.
struct ScreenCursor {
  int row = 0;
  int column = 0;

  enum class Move { kSameRow, kNextRow, kScrolled };
  // Moves on past one written character; says how.
  Move Advance();
  Move LineFeed();
  void CarriageReturn() { column = 0; }
  void Backspace();
  // How many spaces a tab writes from here.
  int TabSpaces() const { return kTabStop - column % kTabStop; }
};

}  // namespace tuneplay
