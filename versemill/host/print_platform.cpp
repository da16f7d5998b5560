/*
 * Runs the program without a terminal by playing the part of the keyboard. The program draws into
 * screen_ and asks for a key; WaitKey takes that request as the sign that the previous verse is
 * complete, copies it from the screen to the output and hands out the next space. The verse is
 * found by searching upwards from the cursor for a heading, so it must still be in the verse
 * window when the key is asked for.
 */
#include "host/print_platform.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "common/cp437.h"
#include "common/full_write.h"
#include "core/program.h"
#include "core/verse.h"
#include "host/local_time.h"

namespace versemill::host {
namespace {

constexpr std::uint8_t kSpace = ' ';

// The row's characters inside the verse window, without the blanks that end
// it (spaces, and 00h, which shows blank).
std::string_view RowText(const TextScreen& screen, int row, std::string& bytes) {
  bytes.clear();
  for (int column = kVerseWindow.left; column <= kVerseWindow.right; ++column)
    bytes.push_back(static_cast<char>(screen.At(column, row).character));
  // The length 2 is needed: without it the view would stop at the 00h and only spaces would be
  // cut.
  const std::size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  return std::string_view(bytes).substr(0, end == std::string::npos ? 0 : end + 1);
}

bool IsHeading(std::string_view text) {
  for (const VersePattern& pattern : kVersePatterns)
    if (text == pattern.heading) return true;
  return false;
}

}  // namespace

std::optional<int> PrintedVerseCount(std::span<const char* const> arguments) {
  if (arguments.empty()) return 1;
  if (arguments.size() > 1 || arguments[0] == nullptr) return std::nullopt;
  const std::string_view text = arguments[0];
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // "12x" stops at the x and fails the end test; a number too large for int fails with an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (count < 1 || count > kMostPrintedVerses) return std::nullopt;
  return count;
}

std::string VerseAboveCursor(const TextScreen& screen) {
  std::string bytes;
  int heading = screen.cursorRow - 1;
  while (heading >= kVerseWindow.top && !IsHeading(RowText(screen, heading, bytes))) --heading;
  if (heading < kVerseWindow.top) return {};
  std::string verse;
  // The cursor's own row is left out. RowText refills bytes for each row, so a view from it holds
  // only until the next call.
  for (int row = heading; row < screen.cursorRow; ++row) {
    for (const char byte : RowText(screen, row, bytes))
      cp437::AppendUtf8(verse, static_cast<std::uint8_t>(byte));
    verse.push_back('\n');
  }
  return verse;
}

// pressed_ counts the keys handed out. With two verses, the first call only returns a key, the
// second writes verse 1 and returns another, and the third writes verse 2 and exits.
KeyPress PrintPlatform::WaitKey() {
  if (pressed_ > 0) {
    WriteVerse();
    if (pressed_ == verses_) Exit(0);
    const timespec hundredth{0, 10'000'000};
    // clock_nanosleep returns its error instead of setting errno. An interrupted wait starts again
    // in full, so the gap is never shorter than a hundredth.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &hundredth, nullptr) == EINTR) {
    }
  }
  ++pressed_;
  return KeyPress{kSpace, 0x39};
}

TimeOfDay PrintPlatform::ReadTimeOfDay() { return LocalTimeOfDay(); }

int PrintPlatform::OpenWordFile() {
  const int error = wordFile_.Open();
  if (error != 0)
    Fail(std::string("cannot open the word file haiku.dat: ") + std::strerror(error), 1);
  return 0;
}

void PrintPlatform::WriteStandardOutput(std::string_view bytes) {
  const std::size_t end = bytes.find_last_not_of("\r\n");
  const std::string report(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
  const std::string line =
      "versemill: the word file haiku.dat could not be read (" + report + ")\n";
  common::WriteFully(STDERR_FILENO, line);
}

// _exit runs no destructors and flushes no stdio buffers; the verses need neither, as WriteFully
// sends them straight to the descriptor.
void PrintPlatform::Exit(int code) { _exit(code & 0xFF); }

void PrintPlatform::WriteVerse() {
  std::string text = pressed_ > 1 ? "\n" : "";
  text += VerseAboveCursor(screen_);
  if (!common::WriteFully(outputFd_, text))
    Fail(std::string("cannot write the verses to standard output: ") + std::strerror(errno), 1);
}

void PrintPlatform::Fail(const std::string& line, int code) {
  common::WriteFully(STDERR_FILENO, "versemill: " + line + "\n");
  Exit(code);
}

}  // namespace versemill::host
