#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/platform.h"

namespace versemill {

// Where a failure of the word file was found, shown in the fatal error report
// as OOOO:EEEE: the operation that failed and the word list entry it was
// reading (see word_list.h for the values).
struct FailurePlace {
  std::uint16_t operation;
  std::uint16_t entry;
};

// A rectangle of the screen, in 1-based screen columns and rows, inclusive.
struct Window {
  int left;
  int top;
  int right;
  int bottom;
};

// The text console: every character versemill shows is written, and every
// key read, through it. It writes into the platform's TextScreen inside the
// active window, with wrap and scroll, in the current attribute.
//
// Two things end the program from inside the console, without returning: the
// break key (at the next GetKey or EndLine) and a pending failure of the word
// file (at the next EndLine).
class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform), screen_(platform.Screen()) {}

  // Whole screen as the window, the start-up attribute (without blink) as the
  // current one, cursor left where it is, no pending scan code or break.
  void StartUp();
  // The normal end: nothing to undo, screen and cursor stay as they are.
  void ShutDown() {}

  // Refused (nothing changes) unless 1 <= left <= right <= 80 and
  // 1 <= top <= bottom <= 25. Moves the cursor to the window's top-left cell.
  void SetWindow(int left, int top, int right, int bottom);
  // Spaces in the current attribute over the whole window; cursor top-left.
  void ClearWindow();
  // Column and row inside the window, from 1; refused when outside it.
  void PlaceCursor(int column, int row);
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);

  // Writes up to 255 characters at the cursor; nothing while a failure is
  // pending. Codes 7, 8, 10 and 13 act; every other code is a glyph.
  void WriteText(std::span<const std::uint8_t> text);
  void WriteText(std::string_view text);
  // CR and LF; with a failure pending, the fatal error report instead.
  void EndLine();
  void WriteLine(std::string_view text) {
    WriteText(text);
    EndLine();
  }
  void WriteLine(std::span<const std::uint8_t> text) {
    WriteText(text);
    EndLine();
  }

  // The next key's character code; for a key without one, 0 now and its scan
  // code at the next call, without waiting. Nothing is echoed.
  std::uint8_t GetKey();
  static std::uint8_t UpperCase(std::uint8_t character) {
    return (character >= 'a' && character <= 'z') ? character - ('a' - 'A') : character;
  }

  // Records a failure of the word file, replacing an earlier one; nothing
  // clears it.
  void SetPendingFailure(std::uint16_t code, FailurePlace place) {
    pendingFailure_ = code;
    failurePlace_ = place;
  }
  std::uint16_t PendingFailure() const { return pendingFailure_; }

  const Window& ActiveWindow() const { return window_; }
  std::uint8_t Attribute() const { return attribute_; }

 private:
  void PutCharacter(std::uint8_t character);
  void LineFeed();
  void ScrollWindow();
  void EndOnBreakIfTaken();
  [[noreturn]] void EndProgram(int code);
  [[noreturn]] void ReportFailure();

  Platform& platform_;
  TextScreen& screen_;
  Window window_{1, 1, kColumns, kRows};
  std::uint8_t attribute_ = 0x07;
  std::uint8_t pendingScanCode_ = 0;
  std::uint16_t pendingFailure_ = 0;
  FailurePlace failurePlace_{0, 0};
};

}  // namespace versemill
