// The haiku.dat that ships with the program: its shape, and that the program
// reads it as written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/word_list.h"
#include "testing/fake_platform.h"

namespace versemill {
namespace {

std::string ShippedFile() {
  std::ifstream file(std::string(VERSEMILL_DATA_DIR) + "/haiku.dat", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The lines, each of which must end in CR LF.
std::vector<std::string> ShippedLines() {
  const std::string file = ShippedFile();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no CR LF";
      break;
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool StartsWithVowel(const std::string& word) {
  return !word.empty() && std::string("aeiouAEIOU").find(word[0]) != std::string::npos;
}

TEST(ShippedWordFile, Has124ShortCleanLines) {
  const std::vector<std::string> lines = ShippedLines();
  ASSERT_EQ(lines.size(), 124u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_FALSE(lines[i].empty());
    EXPECT_LE(lines[i].size(), kMaxWordLength);
    for (const char c : lines[i]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int{c};
    EXPECT_NE(lines[i].front(), ' ');
    EXPECT_NE(lines[i].back(), ' ');
  }
}

TEST(ShippedWordFile, GroupsHoldTheirKindsOfWords) {
  const std::vector<std::string> lines = ShippedLines();
  ASSERT_EQ(lines.size(), 124u);
  // Entries 1-3 are the articles or determiners, one of them "a".
  EXPECT_TRUE(lines[0] == "a" || lines[1] == "a" || lines[2] == "a");
  // Enough vowel-initial adjectives (4-53) and nouns (54-103) that "an" shows.
  int vowelAdjectives = 0;
  int vowelNouns = 0;
  for (int k = 4; k <= 53; ++k) vowelAdjectives += StartsWithVowel(lines[k - 1]);
  for (int k = 54; k <= 103; ++k) vowelNouns += StartsWithVowel(lines[k - 1]);
  EXPECT_GE(vowelAdjectives, 10);
  EXPECT_GE(vowelNouns, 10);
  // No entry is the article itself outside group 1, which would confuse the agreement.
  for (int k = 4; k <= 124; ++k) {
    EXPECT_NE(lines[k - 1], "a") << k;
    EXPECT_NE(lines[k - 1], "an") << k;
  }
}

TEST(ShippedWordFile, LoadsAsWritten) {
  testing::FakePlatform fake;
  fake.wordFile = ShippedFile();
  Console console(fake);
  console.StartUp();
  WordList words;
  FillWordList(words);
  LoadWordList(words, console, fake);
  const std::vector<std::string> lines = ShippedLines();
  ASSERT_EQ(lines.size(), 124u);
  for (int k = 1; k <= kWordCount; ++k) EXPECT_EQ(std::string(words.Entry(k).View()), lines[k - 1]);
  EXPECT_EQ(console.PendingFailure(), 0);
}

}  // namespace
}  // namespace versemill
