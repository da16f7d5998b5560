#pragma once

#include <cstdint>

namespace tuneplay {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The cursor of the 80 x 25 text screen as DOS moves it while writing: after
// column 79 it goes to column 0 of the next row, and below the last row the
// screen scrolls up one row, leaving the cursor on the last row.
struct ScreenCursor {
  int row = 0;
  int column = 0;

  enum class Move { kSameRow, kNextRow, kScrolled };
  // Moves on past one written character; says how.
  Move Advance();
};

}  // namespace tuneplay
