#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/platform.h"

namespace versemill {

inline constexpr int kWordCount = 124;
inline constexpr std::size_t kMaxWordLength = 15;
// The word file is read through a buffer of this size, one block at a time.
inline constexpr std::size_t kWordFileBufferSize = 1024;

// The operations named in the first group of the fatal error report's place;
// the second group is the entry (1..124, hexadecimal) whose line was being
// read when the read failed, and 0 for the close.
inline constexpr std::uint16_t kReadFailed = 0x0001;
inline constexpr std::uint16_t kCloseFailed = 0x0002;

using Word = BoundedText<kMaxWordLength>;

// The 124 words or short phrases the verses are made of, numbered from 1.
class WordList {
 public:
  const Word& Entry(int number) const { return entries_[number - 1]; }
  Word& Entry(int number) { return entries_[number - 1]; }

 private:
  std::array<Word, kWordCount> entries_{};
};

// Every entry becomes a single space.
void FillWordList(WordList& words);

// Reads "haiku.dat" (line k gives entry k) or, when it can't be opened,
// writes the two-line message through the console. A failed read or close is
// left in the console's pending failure.
void LoadWordList(WordList& words, Console& console, Platform& platform);

}  // namespace versemill
