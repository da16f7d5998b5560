/*
 * Turns text and control codes into cells of the platform's screen, and key presses into single
 * character codes. Text and line ends go through PutCharacter, which moves the cursor, wraps at
 * the window's right edge and scrolls at its bottom. The cursor is kept in screen coordinates and
 * must stay inside the window, because cells are written without a range check. Breaks and word
 * file failures are only noted when they happen; GetKey and EndLine are the points where they end
 * the program.
 */
#include "core/console.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace versemill {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::size_t kMaxTextLength = 255;
constexpr int kBreakExitCode = 255;

}  // namespace

void Console::StartUp() {
  window_ = {1, 1, kColumns, kRows};
  attribute_ = platform_.StartupAttribute() & 0x7F;
  // The cursor stays where it was; a host that reports one off the screen
  // gets it pulled back, so that it lies inside the window.
  screen_.cursorColumn = std::clamp<std::uint8_t>(screen_.cursorColumn, 1, kColumns);
  screen_.cursorRow = std::clamp<std::uint8_t>(screen_.cursorRow, 1, kRows);
  pendingScanCode_ = 0;
  platform_.TakeBreak();  // a break from before the start is forgotten
}

void Console::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kColumns || top < 1 || top > bottom || bottom > kRows)
    return;
  window_ = {left, top, right, bottom};
  screen_.cursorColumn = static_cast<std::uint8_t>(left);
  screen_.cursorRow = static_cast<std::uint8_t>(top);
}

void Console::ClearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row)
    for (int column = window_.left; column <= window_.right; ++column)
      screen_.At(column, row) = {' ', attribute_};
  screen_.cursorColumn = static_cast<std::uint8_t>(window_.left);
  screen_.cursorRow = static_cast<std::uint8_t>(window_.top);
}

// The position is relative to the window: with its left edge at 10, column 3 is screen column 12.
void Console::PlaceCursor(int column, int row) {
  if (column < 1 || column > window_.right - window_.left + 1 || row < 1 ||
      row > window_.bottom - window_.top + 1)
    return;
  screen_.cursorColumn = static_cast<std::uint8_t>(window_.left + column - 1);
  screen_.cursorRow = static_cast<std::uint8_t>(window_.top + row - 1);
}

void Console::SetForeground(std::uint8_t colour) {
  // A colour of 16 or more stands for its low four bits, blinking.
  if (colour >= 16) colour = (colour & 0x0F) | 0x80;
  // Only the background survives, so a colour below 16 also switches blinking off. With attribute
  // 1Fh, colour 20 becomes 84h and the result is 94h.
  attribute_ = (attribute_ & 0x70) | colour;
}

void Console::SetBackground(std::uint8_t colour) {
  // The foreground and the blink bit stay. Only three bits of the colour count, so 9 gives the
  // same background as 1.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((colour & 7) << 4));
}

void Console::WriteText(std::span<const std::uint8_t> text) {
  if (pendingFailure_ != 0) return;
  for (std::uint8_t character : text.first(std::min(text.size(), kMaxTextLength)))
    PutCharacter(character);
}

void Console::WriteText(std::string_view text) {
  WriteText(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Console::EndLine() {
  // ReportFailure doesn't return, so a failure noted earlier, which has silenced WriteText since,
  // comes out here in place of the line end.
  if (pendingFailure_ != 0) ReportFailure();
  PutCharacter(kCarriageReturn);
  PutCharacter(kLineFeed);
  EndOnBreakIfTaken();
}

std::uint8_t Console::GetKey() {
  std::uint8_t key;
  if (pendingScanCode_ != 0) {
    key = pendingScanCode_;
    pendingScanCode_ = 0;
  } else {
    const KeyPress press = platform_.WaitKey();
    key = press.character;
    // F1, for example, arrives as {0, 3Bh}: this call returns 0 and the next returns 3Bh. A break
    // arrives as {0, 0}, which leaves no scan code pending, and the check below then ends the
    // program.
    if (key == 0) pendingScanCode_ = press.scanCode;
  }
  EndOnBreakIfTaken();
  return key;
}

void Console::PutCharacter(std::uint8_t character) {
  switch (character) {
    case kBell:
      platform_.Bell();
      return;
    case kBackspace:
      // Backspace only moves the cursor; the character stays, and the left edge of the window
      // stops it.
      if (screen_.cursorColumn > window_.left) --screen_.cursorColumn;
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kCarriageReturn:
      screen_.cursorColumn = static_cast<std::uint8_t>(window_.left);
      return;
    default:
      screen_.At(screen_.cursorColumn, screen_.cursorRow) = {character, attribute_};
      // The wrap comes as soon as the last column is written.
      if (screen_.cursorColumn < window_.right) {
        ++screen_.cursorColumn;
      } else {
        screen_.cursorColumn = static_cast<std::uint8_t>(window_.left);
        // Filling the window's bottom-right cell therefore scrolls at once, before any further
        // character is written.
        LineFeed();
      }
  }
}

void Console::LineFeed() {
  if (screen_.cursorRow < window_.bottom)
    ++screen_.cursorRow;
  else
    ScrollWindow();
}

void Console::ScrollWindow() {
  const int width = window_.right - window_.left + 1;
  // Working downwards reads each row before it is overwritten. A window of one row skips the loop
  // and is just blanked.
  for (int row = window_.top; row < window_.bottom; ++row)
    std::copy_n(&screen_.At(window_.left, row + 1), width, &screen_.At(window_.left, row));
  std::fill_n(&screen_.At(window_.left, window_.bottom), width, Cell{' ', attribute_});
}

void Console::EndOnBreakIfTaken() {
  if (!platform_.TakeBreak()) return;
  platform_.DiscardKeys();
  // PutCharacter is used directly because WriteText would stay silent with a failure pending, and
  // EndLine would report that failure instead of ending with the break's exit code.
  for (std::uint8_t character : {std::uint8_t{'^'}, std::uint8_t{'C'}, kCarriageReturn, kLineFeed})
    PutCharacter(character);
  EndProgram(kBreakExitCode);
}

void Console::EndProgram(int code) {
  platform_.Exit(code);
  std::abort();  // Exit never returns; this only tells the compiler so.
}

void Console::ReportFailure() {
  // Codes are system error numbers, below 256, so three digits always hold them.
  std::array<char, 48> report{};
  // The remainder keeps the number to three digits, so the report is 33 characters and fits the
  // buffer. The returned length leaves out the terminating zero, which is not sent.
  const int length = std::snprintf(
      report.data(), report.size(), "Runtime error %03u at %04X:%04X.\r\n", pendingFailure_ % 1000u,
      unsigned{failurePlace_.operation}, unsigned{failurePlace_.entry});
  platform_.WriteStandardOutput({report.data(), static_cast<std::size_t>(length)});
  EndProgram(pendingFailure_);
}

}  // namespace versemill
