#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace versemill {

// The PC colour text screen: 80 columns by 25 rows, counted from 1.
inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// One cell of the text screen: a code page 437 character code and an
// attribute byte (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
};

// The text screen, as the PC's video memory held it: the cells row by row
// (row 1 first, column 1 first within a row), plus the cursor (1-based). The
// core writes it; the host shows it (see Platform::Screen).
struct TextScreen {
  std::array<Cell, kColumns * kRows> cells{};
  std::uint8_t cursorColumn = 1;
  std::uint8_t cursorRow = 1;

  // The cell at a 1-based screen column and row; both must be in range.
  Cell& At(int column, int row) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& At(int column, int row) const { return cells[(row - 1) * kColumns + (column - 1)]; }
};

// One key as BIOS interrupt 16h function 00h gave it: the character code, and
// the PC (set 1) scan code. Keys without a character (function keys, cursor
// keys, Alt combinations) have character 0 and a non-zero scan code.
struct KeyPress {
  std::uint8_t character;
  std::uint8_t scanCode;
};

// The local time of day, as DOS function 2Ch gave it.
struct TimeOfDay {
  std::uint8_t hour;        // 0-23
  std::uint8_t minute;      // 0-59
  std::uint8_t second;      // 0-59
  std::uint8_t hundredths;  // 0-99
};

// The machine services the versemill core uses. A PC provided them through
// its BIOS and DOS; the Linux terminal host and the test fake provide them
// here. The core calls them from its one thread only.
class Platform {
 public:
  virtual ~Platform() = default;

  // The screen the core draws on. The same object for the whole run. Its
  // contents and cursor at the first call are the screen "when the program
  // starts" (a terminal host fills it with spaces in StartupAttribute()). The
  // host shows it whenever the core is about to wait for a key (WaitKey), and
  // at Exit; the core never asks for it to be shown otherwise.
  virtual TextScreen& Screen() = 0;

  // The attribute of the cell under the cursor when the program started. A
  // terminal can't be read back: the terminal host answers 07h. The core
  // clears bit 7 itself.
  virtual std::uint8_t StartupAttribute() = 0;

  // Blocks until a key is pressed or a break (Ctrl-C, SIGINT) arrives, and
  // returns the key. A break returns {0, 0}; so does a call made while a
  // break is pending and not yet taken (it returns at once). The core then
  // calls TakeBreak().
  virtual KeyPress WaitKey() = 0;

  // True once for each break since the last call (the break flag is cleared).
  // Never blocks.
  virtual bool TakeBreak() = 0;

  // Drops every key already waiting to be read. Never blocks.
  virtual void DiscardKeys() = 0;

  // Sounds the bell (character code 7 written to the screen).
  virtual void Bell() = 0;

  // The local time of day with hundredths of a second.
  virtual TimeOfDay ReadTimeOfDay() = 0;

  // The word file: "haiku.dat" in the current working directory, opened for
  // reading only. Each call returns 0, or the system's error number (errno,
  // 1..255) when it failed. The core opens it at most once, reads it in
  // blocks and closes it once, and only after a successful open.
  virtual int OpenWordFile() = 0;
  // Reads up to buffer.size() bytes (1..1024) into buffer; bytesRead = 0 with
  // a result of 0 means the end of the file. A short read is not the end.
  virtual int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) = 0;
  virtual int CloseWordFile() = 0;

  // Writes bytes to standard output (the fatal error report), unbuffered.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;

  // Ends the program with this exit code (0, 255, or a failure code). The
  // host shows the screen first and leaves it as it is. Never returns: the
  // test fake throws a test-only exception to unwind; the core itself has no
  // exceptions and holds nothing that needs unwinding.
  [[noreturn]] virtual void Exit(int code) = 0;
};

}  // namespace versemill
