/*
 * Sorts console bytes by their effect and moves a text cursor, telling the caller whether the move
 * kept its row, went down one or calls for a scroll, which is not done here.
 */
#include "core/screen_cursor.h"

namespace tuneplay {

ConsoleAction ActionOf(std::uint8_t byte) {
  switch (byte) {
    case 0x0D:
      return ConsoleAction::kCarriageReturn;
    case 0x0A:
      return ConsoleAction::kLineFeed;
    case 0x08:
      return ConsoleAction::kBackspace;
    case 0x07:
      return ConsoleAction::kBell;
    case 0x09:
      return ConsoleAction::kTab;
    default:
      return ConsoleAction::kGlyph;
  }
}

ScreenCursor::Move ScreenCursor::Advance() {
  if (++column < kScreenColumns) return Move::kSameRow;
  column = 0;
  return LineFeed();
}

ScreenCursor::Move ScreenCursor::LineFeed() {
  if (++row < kScreenRows) return Move::kNextRow;
  // From row 24 the increment gives 25, so the row is set back to 24.
  row = kScreenRows - 1;
  return Move::kScrolled;
}

void ScreenCursor::Backspace() {
  if (column > 0) --column;
}

}  // namespace tuneplay
