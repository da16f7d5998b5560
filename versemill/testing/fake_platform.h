#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace versemill::testing {

// Thrown by FakePlatform::Exit to unwind the core back into the test.
struct ProgramExit {
  int code;
};

// Thrown by FakePlatform::WaitKey when the script has no key left, so that a
// test that waits for more keys than it scripted fails instead of hanging.
struct KeysExhausted {};

// A platform for tests: scripted keys and breaks, a fixed clock, an
// in-memory word file with injectable failures, captured standard output, and
// the screen to inspect. It records what the core asked of it.
class FakePlatform : public Platform {
 public:
  // The screen starts as spaces in the start-up attribute, cursor top-left,
  // as the terminal host starts it.
  explicit FakePlatform(std::uint8_t startupAttribute = 0x07);

  // --- Script ---
  void PressKey(std::uint8_t character, std::uint8_t scanCode = 0);
  // A break that arrives while the core waits for this (scripted) key.
  void PressBreak();
  // A break already pending: the next TakeBreak answers true.
  bool breakPending = false;
  TimeOfDay time{0, 0, 0, 0};

  // The word file; nullopt when there is none (the open fails with ENOENT).
  std::optional<std::string> wordFile;
  int openError = 0;                // when not 0, the open fails with it
  int failingRead = 0;              // the n-th read (from 1) fails; 0: none
  int readError = 5;                // EIO
  std::size_t maxBytesPerRead = 0;  // 0: as many as asked for (short reads otherwise)
  int closeError = 0;

  // --- Records ---
  TextScreen screen;
  std::string standardOutput;
  std::optional<int> exitCode;
  std::vector<TextScreen> shownScreens;  // at every WaitKey, as the host shows it
  int waitKeyCalls = 0;
  int discardKeysCalls = 0;
  int bells = 0;
  int timeReads = 0;
  int opens = 0;
  int closes = 0;
  std::vector<std::size_t> readRequestSizes;
  std::size_t ScriptedKeysLeft() const { return keys_.size(); }

  // --- Platform ---
  TextScreen& Screen() override { return screen; }
  std::uint8_t StartupAttribute() override { return startupAttribute_; }
  KeyPress WaitKey() override;
  bool TakeBreak() override;
  void DiscardKeys() override;
  void Bell() override { ++bells; }
  TimeOfDay ReadTimeOfDay() override;
  int OpenWordFile() override;
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override;
  int CloseWordFile() override;
  void WriteStandardOutput(std::string_view bytes) override { standardOutput += bytes; }
  [[noreturn]] void Exit(int code) override;

 private:
  struct ScriptedKey {
    KeyPress key;
    bool isBreak;
  };
  std::uint8_t startupAttribute_;
  std::deque<ScriptedKey> keys_;
  std::size_t fileOffset_ = 0;
  int reads_ = 0;
};

// The characters of screen row `row`, columns first..last (1-based).
std::string RowText(const TextScreen& screen, int row, int first = 1, int last = kColumns);

// Lines joined, each followed by lineEnd.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

// A word file whose line k is the decimal number k, for k = 1..124: every
// entry names itself, so a verse line shows which entries were picked.
std::string NumberedWordFile();

}  // namespace versemill::testing
