/*
 * Mills a verse from a fixed pattern: each plan names word groups, each group gives one drawn
 * entry, and each finished line goes to the console. All picks advance one shared seed, so their
 * order matters. One line buffer is reused throughout.
 */
#include "core/verse.h"

namespace versemill {

void RandomSource::Reseed(Platform& clock) {
  const TimeOfDay time = clock.ReadTimeOfDay();
  seed_ = (std::uint32_t{time.second} << 24) | (std::uint32_t{time.hundredths} << 16) |
          (std::uint32_t{time.hour} << 8) | std::uint32_t{time.minute};
}

std::uint16_t RandomSource::Draw(std::uint16_t n) {
  seed_ = seed_ * 134775813u + 1u;  // wraps mod 2^32
  if (n == 0) return 0;
  return static_cast<std::uint16_t>((seed_ >> 16) % n);
}

void PickWord(LineBuffer& line, const WordList& words, RandomSource& random, WordGroup group) {
  int index;
  do {
    // Only group 1 has base 0, so its draw of 0 is repeated, leaving entries 1 to 3. Base 0 with
    // count 1 would loop forever.
    index = random.Draw(static_cast<std::uint16_t>(group.count)) + group.base;
  } while (index <= 0);
  line.Append(std::uint8_t{' '});
  line.Append(words.Entry(index).Characters());
}

void BuildVerseLine(LineBuffer& line, const WordList& words, RandomSource& random,
                    int patternNumber, int lineNumber) {
  const VersePattern& pattern = kVersePatterns[patternNumber - 1];
  const VerseLinePlan& plan = pattern.lines[lineNumber - 1];
  line.Clear();
  for (int i = 0; i < plan.count; ++i)
    PickWord(line, words, random, kWordGroups[plan.groups[i] - 1]);
  AgreeArticles(line);
  // Added after the agreement pass, which therefore never sees it.
  if (lineNumber == 1) line.Append(pattern.punctuation);
}

void WriteVerse(int patternNumber, Console& console, const WordList& words, RandomSource& random,
                LineBuffer& line) {
  console.EndLine();
  console.WriteLine(kVersePatterns[patternNumber - 1].heading);
  for (int lineNumber = 1; lineNumber <= 3; ++lineNumber) {
    BuildVerseLine(line, words, random, patternNumber, lineNumber);
    console.WriteLine(line.Characters());
  }
}

}  // namespace versemill
