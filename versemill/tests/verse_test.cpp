/*
 * Checks the making of a verse from the seed arithmetic up to the text on the screen. One
 * RandomSource is handed down through the calls that build a line, and each draw moves its seed
 * on, so a word depends on how many draws came before it as well as on its own group. A draw
 * added, dropped or moved therefore changes the expected text of later words and lines.
 */
#include "core/verse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace versemill {
namespace {

using testing::FakePlatform;
using testing::RowText;

// Every entry k holds the number k, so a built line lists the entries picked.
WordList NumberedWords() {
  WordList words;
  for (int k = 1; k <= kWordCount; ++k) words.Entry(k) = Word(std::to_string(k));
  return words;
}

// The draws run on from line to line, so the three lines must be built in order from one source.
// The buffer is reused, hence the copy of each line into a string before the next one replaces it.
std::vector<std::string> BuildVerse(RandomSource& random, int patternNumber) {
  const WordList words = NumberedWords();
  LineBuffer line;
  std::vector<std::string> lines;
  for (int lineNumber = 1; lineNumber <= 3; ++lineNumber) {
    BuildVerseLine(line, words, random, patternNumber, lineNumber);
    lines.emplace_back(line.View());
  }
  return lines;
}

// The seed goes from 0 to 1 and then to 0x08088406; their high halves, 0 and 0x0808, both leave 0
// modulo 4.
TEST(RandomSource, FiveDrawsFromSeedZero) {
  RandomSource random;
  std::vector<int> draws;
  for (int i = 0; i < 5; ++i) draws.push_back(random.Draw(4));
  EXPECT_EQ(draws, (std::vector<int>{0, 0, 1, 0, 2}));
  EXPECT_EQ(random.Seed(), 0x45DE2B0Du);
}

// A range of 0 has no remainder to take, yet the seed still steps, here from 0 to 1. The product
// wraps modulo 2^32, which the unsigned arithmetic of the expected value repeats.
TEST(RandomSource, DrawWithZeroReturnsZeroAndStillAdvances) {
  RandomSource random;
  EXPECT_EQ(random.Draw(0), 0);
  EXPECT_EQ(random.Seed(), 1u);
  random.SetSeed(0xFFFFFFFFu);
  EXPECT_EQ(random.Draw(0), 0);
  EXPECT_EQ(random.Seed(), 0xFFFFFFFFu * 134775813u + 1u);
}

TEST(RandomSource, DrawUsesTheHighHalfOfTheSeed) {
  RandomSource random;
  random.SetSeed(0x12345678u);
  const std::uint32_t next = 0x12345678u * 134775813u + 1u;
  EXPECT_EQ(random.Draw(1000), (next >> 16) % 1000);
  EXPECT_EQ(random.Seed(), next);
}

// The seed packs seconds, hundredths, hours and minutes from the highest byte down: 56, 78, 12 and
// 34 are 0x38, 0x4E, 0x0C and 0x22.
TEST(RandomSource, ReseedAt123456Point78) {
  FakePlatform clock;
  clock.time = {12, 34, 56, 78};
  RandomSource random;
  random.Reseed(clock);
  EXPECT_EQ(random.Seed(), 0x384E0C22u);
  EXPECT_EQ(clock.timeReads, 1);
  EXPECT_EQ(random.Draw(4), 3);
  EXPECT_EQ(BuildVerse(random, 3),
            (std::vector<std::string>{" 3 38 97;", " 119 3 36 75", " 3 83 107"}));
}

// From seed 0 the draws are 0, 0 and 1, so entry 1 comes from the third draw and the seed has
// moved three steps.
TEST(PickWord, GroupOneDrawsAgainOnZero) {
  const WordList words = NumberedWords();
  RandomSource random;
  LineBuffer line;
  PickWord(line, words, random, kWordGroups[0]);
  EXPECT_EQ(line.View(), " 1");
  EXPECT_EQ(random.Seed(), 0xDC6DAC1Fu);
}

// From seed 0 every pattern picks its own groups in its own order: entries
// 1-3 come from group 1, 4-53 from group 2, 54-103 from group 3, 104-117
// from group 4 and 118-123 from group 5.
TEST(WriteVerse, EachPatternFromSeedZero) {
  struct Case {
    int pattern;
    std::vector<std::string> lines;
  };
  // Pattern 2 starts with group 2, where a draw of 0 gives entry 4; the next high half, 2056,
  // leaves 4 modulo 6, which gives 118 + 4 = 122 in group 5.
  const std::vector<Case> cases = {
      {1, {" 1 30 90...", " 1 89 109 123 2 70", " 28 60"}},
      {2, {" 4 122 1 80;", " 2 21 89 119 3 100", " 28 70"}},
      {3, {" 1 30 90;", " 119 1 7 99", " 2 70 108"}},
      {4, {" 1 30 90 105;", " 1 7 99", " 120 2 20 78"}},
  };
  for (const Case& c : cases) {
    RandomSource random;
    EXPECT_EQ(BuildVerse(random, c.pattern), c.lines) << "pattern " << c.pattern;
  }
}

TEST(PickWord, EachGroupStaysInsideItsBounds) {
  const WordList words = NumberedWords();
  const int lowest[] = {1, 4, 54, 104, 118};
  const int highest[] = {3, 53, 103, 117, 123};
  RandomSource random;
  for (int group = 0; group < 5; ++group) {
    std::vector<int> seen(kWordCount + 1, 0);
    for (int i = 0; i < 20000; ++i) {
      LineBuffer line;
      PickWord(line, words, random, kWordGroups[group]);
      ASSERT_EQ(line.At(1), ' ');
      const int entry = std::stoi(std::string(line.View().substr(1)));
      // The bounds are fatal checks because entry is used as an index into seen just below.
      ASSERT_GE(entry, lowest[group]) << "group " << group + 1;
      ASSERT_LE(entry, highest[group]) << "group " << group + 1;
      ++seen[entry];
    }
    for (int entry = lowest[group]; entry <= highest[group]; ++entry)
      EXPECT_GT(seen[entry], 0) << "entry " << entry << " never picked";
  }
}

TEST(WriteVerse, PunctuationOnlyOnTheFirstLineAndArticlesAgreed) {
  WordList words = NumberedWords();
  for (int k = 1; k <= 3; ++k) words.Entry(k) = Word("a");
  // Odd entries start with a vowel and even ones with a consonant, so both forms of the article
  // are called for.
  for (int k = 4; k <= 103; ++k) words.Entry(k) = Word(k % 2 ? "owl" : "pine");
  for (int pattern = 1; pattern <= 4; ++pattern) {
    RandomSource random;
    random.SetSeed(0x1000u * pattern);
    LineBuffer line;
    for (int lineNumber = 1; lineNumber <= 3; ++lineNumber) {
      BuildVerseLine(line, words, random, pattern, lineNumber);
      const std::string text(line.View());
      SCOPED_TRACE(text);
      EXPECT_EQ(text.find(" a o"), std::string::npos);
      EXPECT_EQ(text.find(" an p"), std::string::npos);
      const bool endsInDots = text.ends_with("...");
      const bool endsInSemicolon = text.ends_with(";");
      EXPECT_EQ(endsInDots, lineNumber == 1 && pattern == 1);
      EXPECT_EQ(endsInSemicolon, lineNumber == 1 && pattern != 1);
    }
  }
}

// Each word brings a leading space of its own, so three single-space words make six spaces and six
// make twelve, while four empty entries leave four.
TEST(WriteVerse, SingleSpaceWordsGiveLinesOfSpacesAndAnEmptyEntryALoneSpace) {
  WordList spaces;
  FillWordList(spaces);
  RandomSource random;
  LineBuffer line;
  BuildVerseLine(line, spaces, random, 1, 1);
  EXPECT_EQ(line.View(), "      ...");
  BuildVerseLine(line, spaces, random, 1, 2);
  EXPECT_EQ(line.View(), std::string(12, ' '));

  WordList empty;  // every entry of length 0
  BuildVerseLine(line, empty, random, 2, 1);
  EXPECT_EQ(line.View(), "    ;");
}

TEST(WriteVerse, WritesAnEmptyLineTheHeadingAndThreeLines) {
  FakePlatform fake;
  fake.screen.cells.fill({'.', 0x07});
  Console console(fake);
  console.StartUp();
  console.SetWindow(10, 5, 60, 20);
  const WordList words = NumberedWords();
  RandomSource random;
  LineBuffer line;
  WriteVerse(1, console, words, random, line);
  EXPECT_EQ(RowText(fake.screen, 5, 10, 14), ".....");
  EXPECT_EQ(RowText(fake.screen, 6, 10, 21), "Pattern #1..");
  // The verse line is 11 characters long; the twelfth is a background dot, which shows that the
  // rest of the row is not padded.
  EXPECT_EQ(RowText(fake.screen, 7, 10, 21), " 1 30 90....");
  EXPECT_EQ(RowText(fake.screen, 8, 10, 28), " 1 89 109 123 2 70.");
  EXPECT_EQ(RowText(fake.screen, 9, 10, 16), " 28 60.");
  EXPECT_EQ(fake.screen.cursorColumn, 10);
  EXPECT_EQ(fake.screen.cursorRow, 10);
}

}  // namespace
}  // namespace versemill
