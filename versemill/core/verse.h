#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/articles.h"
#include "core/console.h"
#include "core/platform.h"
#include "core/word_list.h"

namespace versemill {

// The program's one random-number generator: a 32-bit linear congruential
// seed, 0 at the start, replaced from the clock before each verse.
class RandomSource {
 public:
  // Seed := second, hundredths, hour, minute, from the high byte down.
  void Reseed(Platform& clock);
  // Advances the seed once; returns its high 16 bits mod n, or 0 when n is 0.
  std::uint16_t Draw(std::uint16_t n);

  std::uint32_t Seed() const { return seed_; }
  void SetSeed(std::uint32_t seed) { seed_ = seed; }

 private:
  std::uint32_t seed_ = 0;
};

// A range of word list entries to pick from: base + 0..count-1, drawn again
// while the number is 0 or less.
struct WordGroup {
  std::int16_t count;
  std::int16_t base;
};

// Articles or determiners (1-3), adjectives (4-53), nouns (54-103), verbs
// that follow a noun (104-117), prepositions (118-123). Entry 124 is unused.
inline constexpr std::array<WordGroup, 5> kWordGroups{
    {{4, 0}, {50, 4}, {50, 54}, {14, 104}, {6, 118}}};

// The word groups (1..5) of one verse line, left to right.
struct VerseLinePlan {
  std::array<std::uint8_t, 6> groups;
  std::uint8_t count;
};

struct VersePattern {
  std::string_view heading;
  std::string_view punctuation;  // behind the last word of the first line
  std::array<VerseLinePlan, 3> lines;
};

inline constexpr std::array<VersePattern, 4> kVersePatterns{{
    {"Pattern #1", "...", {{{{1, 2, 3}, 3}, {{1, 3, 4, 5, 1, 3}, 6}, {{2, 3}, 2}}}},
    {"Pattern #2", ";", {{{{2, 5, 1, 3}, 4}, {{1, 2, 3, 5, 1, 3}, 6}, {{2, 3}, 2}}}},
    {"Pattern #3", ";", {{{{1, 2, 3}, 3}, {{5, 1, 2, 3}, 4}, {{1, 3, 4}, 3}}}},
    {"Pattern #4", ";", {{{{1, 2, 3, 4}, 4}, {{1, 2, 3}, 3}, {{5, 1, 2, 3}, 4}}}},
}};

// Appends a space and one entry drawn from group to line.
void PickWord(LineBuffer& line, const WordList& words, RandomSource& random, WordGroup group);

// Builds verse line 1..3 of pattern 1..4 in line: the picks, the article
// agreement, and the first line's punctuation.
void BuildVerseLine(LineBuffer& line, const WordList& words, RandomSource& random,
                    int patternNumber, int lineNumber);

// Writes one verse: an empty line, the heading and the three verse lines.
void WriteVerse(int patternNumber, Console& console, const WordList& words, RandomSource& random,
                LineBuffer& line);

}  // namespace versemill
