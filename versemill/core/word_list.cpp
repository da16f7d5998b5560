#include "core/word_list.h"

#include <algorithm>
#include <optional>
#include <span>

namespace versemill {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfFile = 0x1A;

// The word file seen one character at a time through the 1,024-byte buffer.
// A 1Ah, the end of the file and a failed read all look alike from here on:
// there is no next character, ever again.
class WordFileReader {
 public:
  explicit WordFileReader(Platform& platform) : platform_(platform) {}

  // The character at the current position, or nothing at the end.
  std::optional<std::uint8_t> Peek() {
    if (ended_) return std::nullopt;
    if (position_ == filled_ && !Refill()) return std::nullopt;
    if (buffer_[position_] == kEndOfFile) {
      ended_ = true;
      return std::nullopt;
    }
    return buffer_[position_];
  }

  // Moves past the character Peek gave.
  void Advance() { ++position_; }

  // The system's error number of the failed read, or 0.
  int ReadError() const { return readError_; }

 private:
  bool Refill() {
    std::size_t bytesRead = 0;
    readError_ = platform_.ReadWordFile(buffer_, bytesRead);
    if (readError_ != 0 || bytesRead == 0) {
      ended_ = true;
      return false;
    }
    // A host that claims more than it was given can't make us read past the buffer.
    filled_ = std::min(bytesRead, buffer_.size());
    position_ = 0;
    return true;
  }

  Platform& platform_;
  std::array<std::uint8_t, kWordFileBufferSize> buffer_{};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  int readError_ = 0;
};

// Entry: the line's characters up to its CR, at most 15 of them.
void ReadEntry(WordFileReader& reader, Word& entry) {
  entry.Clear();
  while (entry.Length() < kMaxWordLength) {
    const std::optional<std::uint8_t> character = reader.Peek();
    if (!character || *character == kCarriageReturn) return;
    entry.Append(*character);
    reader.Advance();
  }
}

// Passes the rest of the line, its CR and one LF right behind it.
void SkipToNextLine(WordFileReader& reader) {
  while (const std::optional<std::uint8_t> character = reader.Peek()) {
    reader.Advance();
    if (*character == kCarriageReturn) {
      if (reader.Peek() == kLineFeed) reader.Advance();
      return;
    }
  }
}

}  // namespace

void FillWordList(WordList& words) {
  for (int number = 1; number <= kWordCount; ++number) words.Entry(number) = Word(" ");
}

void LoadWordList(WordList& words, Console& console, Platform& platform) {
  if (platform.OpenWordFile() != 0) {
    console.WriteLine("Please check to see that the file <HAIKU.DAT> is ");
    console.WriteLine("in the same directory as this program.");
    return;
  }
  WordFileReader reader(platform);
  for (int number = 1; number <= kWordCount; ++number) {
    const bool failedBefore = reader.ReadError() != 0;
    ReadEntry(reader, words.Entry(number));
    SkipToNextLine(reader);
    if (!failedBefore && reader.ReadError() != 0) {
      console.SetPendingFailure(static_cast<std::uint16_t>(reader.ReadError()),
                                {kReadFailed, static_cast<std::uint16_t>(number)});
    }
  }
  if (const int closeError = platform.CloseWordFile(); closeError != 0)
    console.SetPendingFailure(static_cast<std::uint16_t>(closeError), {kCloseFailed, 0});
}

}  // namespace versemill
