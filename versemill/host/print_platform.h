#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "host/word_file.h"

namespace versemill::host {

// The most verses one --print writes: each takes a hundredth of a second.
inline constexpr int kMostPrintedVerses = 10000;

// The number of verses the arguments after --print ask for: none, 1; one
// decimal number from 1 to kMostPrintedVerses, that number; anything else
// (more arguments, signs, spaces, other characters), nullopt.
std::optional<int> PrintedVerseCount(std::span<const char* const> arguments);

// The verse that ends just above the cursor, as the verse window shows it:
// its rows from the heading down, each cut to the window's columns, without
// its trailing spaces, in UTF-8 and ended with a newline. Empty when no
// heading is found above the cursor.
std::string VerseAboveCursor(const TextScreen& screen);

// versemill without a terminal, for scripts: the program runs on a screen
// of its own that nobody sees, with a key pressed for every verse, each a
// hundredth of a second after the one before (so that each verse has its own
// clock reading, as typed keys would); each verse goes to standard output as
// plain text, with an empty line between two, and the program ends with 0
// after the last. Every failure is one line on standard error and a non-zero
// exit.
class PrintPlatform final : public Platform {
 public:
  PrintPlatform(int verses, int outputFd) : verses_(verses), outputFd_(outputFd) {}

  TextScreen& Screen() override { return screen_; }
  std::uint8_t StartupAttribute() override { return 0x07; }
  // Writes the verse the last key brought, then waits and presses the next.
  KeyPress WaitKey() override;
  bool TakeBreak() override { return false; }
  void DiscardKeys() override {}
  void Bell() override {}
  TimeOfDay ReadTimeOfDay() override;
  int OpenWordFile() override;
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override {
    return wordFile_.Read(buffer, bytesRead);
  }
  int CloseWordFile() override { return wordFile_.Close(); }
  // The fatal error report, as one line on standard error.
  void WriteStandardOutput(std::string_view bytes) override;
  [[noreturn]] void Exit(int code) override;

 private:
  void WriteVerse();
  [[noreturn]] void Fail(const std::string& line, int code);

  TextScreen screen_;
  WordFile wordFile_{WordFileFolders(ExecutablePath())};
  int verses_;
  int outputFd_;
  int pressed_ = 0;
};

}  // namespace versemill::host
