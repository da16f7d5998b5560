#include "core/screen_cursor.h"

namespace tuneplay {

ScreenCursor::Move ScreenCursor::Advance() {
  if (++column < kScreenColumns) return Move::kSameRow;
  column = 0;
  if (++row < kScreenRows) return Move::kNextRow;
  row = kScreenRows - 1;
  return Move::kScrolled;
}

}  // namespace tuneplay
