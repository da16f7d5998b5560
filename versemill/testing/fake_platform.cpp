/*
 * Plays the machine for the core under test: keys and breaks come from a queue, the word file from
 * a string, and calls are counted for the test to inspect. A test sets up the script first and
 * then runs the core; WaitKey on an empty queue and Exit hand control back by throwing. WaitKey
 * and TakeBreak share breakPending: the first can set it, the second reads and clears it.
 */
#include "testing/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace versemill::testing {

FakePlatform::FakePlatform(std::uint8_t startupAttribute) : startupAttribute_(startupAttribute) {
  screen.cells.fill({' ', startupAttribute});
}

void FakePlatform::PressKey(std::uint8_t character, std::uint8_t scanCode) {
  keys_.push_back({{character, scanCode}, false});
}

void FakePlatform::PressBreak() { keys_.push_back({{0, 0}, true}); }

KeyPress FakePlatform::WaitKey() {
  ++waitKeyCalls;
  shownScreens.push_back(screen);
  // A pending break answers before the queue is touched, so the scripted keys stay queued until
  // DiscardKeys drops them.
  if (breakPending) return {0, 0};
  if (keys_.empty()) throw KeysExhausted{};
  const ScriptedKey next = keys_.front();
  keys_.pop_front();
  if (next.isBreak) breakPending = true;
  return next.key;
}

bool FakePlatform::TakeBreak() { return std::exchange(breakPending, false); }

void FakePlatform::DiscardKeys() {
  ++discardKeysCalls;
  keys_.clear();
}

TimeOfDay FakePlatform::ReadTimeOfDay() {
  ++timeReads;
  return time;
}

int FakePlatform::OpenWordFile() {
  ++opens;
  if (openError != 0) return openError;
  if (!wordFile) return ENOENT;
  fileOffset_ = 0;
  return 0;
}

int FakePlatform::ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) {
  readRequestSizes.push_back(buffer.size());
  bytesRead = 0;
  // Opening the file doesn't reset reads_, so failingRead counts over the life of the object.
  if (++reads_ == failingRead) return readError;
  // At the end of the file the difference is 0, which gives the end-of-file answer of no bytes and
  // result 0.
  std::size_t count = std::min(buffer.size(), wordFile->size() - fileOffset_);
  if (maxBytesPerRead != 0) count = std::min(count, maxBytesPerRead);
  std::memcpy(buffer.data(), wordFile->data() + fileOffset_, count);
  fileOffset_ += count;
  bytesRead = count;
  return 0;
}

int FakePlatform::CloseWordFile() {
  ++closes;
  return closeError;
}

void FakePlatform::Exit(int code) {
  exitCode = code;
  throw ProgramExit{code};
}

std::string RowText(const TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(screen.At(column, row).character);
  return text;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string joined;
  for (const std::string& line : lines) (joined += line) += lineEnd;
  return joined;
}

std::string NumberedWordFile() {
  std::vector<std::string> lines;
  for (int k = 1; k <= 124; ++k) lines.push_back(std::to_string(k));
  return JoinLines(lines);
}

}  // namespace versemill::testing
