#include "core/word_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace versemill {
namespace {

using testing::FakePlatform;
using testing::JoinLines;
using testing::RowText;

std::string Entry(const WordList& words, int number) {
  return std::string(words.Entry(number).View());
}

std::vector<std::string> Numbered(int count, const std::string& prefix) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back(prefix + std::to_string(k));
  return lines;
}

struct FormatCase {
  std::string name;
  std::string file;
  std::vector<std::string> firstEntries;  // entries 1.., the rest are empty
};

std::vector<FormatCase> FormatCases() {
  std::vector<FormatCase> cases = {
      {"ten lines", JoinLines(Numbered(10, "line ")), Numbered(10, "line ")},
      {"a 20-character line gives its first 15",
       "abcdefghijklmnopqrst\r\nnext\r\n",
       {"abcdefghijklmno", "next"}},
      {"a 15-character line is whole", "abcdefghijklmno\r\nnext\r\n", {"abcdefghijklmno", "next"}},
      {"an empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"spaces and tabs stay", "  lead\r\ntrail  \r\n\tx\r\n", {"  lead", "trail  ", "\tx"}},
      {"1Ah ends the file",
       "l1\r\nl2\r\nab\x1A"
       "cd\r\nl4\r\n",
       {"l1", "l2", "ab"}},
      {"1Ah in the skipped rest of a long line",
       "abcdefghijklmnop\x1Aq\r\nnext\r\n",
       {"abcdefghijklmno"}},
      {"1Ah right after a CR", "a\r\x1A\nb\r\n", {"a"}},
      {"CR alone ends a line", "a\rb\rc\r", {"a", "b", "c"}},
      {"LF alone is an ordinary character", "one\ntwo\nthree\nfour\n", {"one\ntwo\nthree\nf"}},
      {"only one LF is passed after a CR", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"CR CR is an empty line", "a\r\rb", {"a", "", "b"}},
      {"the last line needs no line end", "a\r\nlast", {"a", "last"}},
      {"an empty file", "", {}},
      {"lines after 124 have no effect", JoinLines(Numbered(130, "L")), Numbered(124, "L")},
      {"binary junk",
       std::string("\x00\x01\xFF\x80\r\n\n\xFE\r\r\x1B\x1A\x02\r\n", 15),
       {std::string("\x00\x01\xFF\x80", 4), "\n\xFE", "", "\x1B"}},
  };
  // 124 lines of 15 characters: 2,108 bytes, three blocks.
  std::vector<std::string> full;
  for (int k = 1; k <= 124; ++k)
    full.push_back(std::string(12, 'a' + k % 26) + std::to_string(k + 100));
  cases.push_back({"a file of three blocks", JoinLines(full), full});
  // A line far longer than the buffer is skipped across several refills.
  cases.push_back({"a 3,000-character line",
                   std::string(3000, 'x') + "\r\nafter\r\n",
                   {std::string(15, 'x'), "after"}});
  // Line 2's 15 characters end at byte 1,023; its CR LF is in the next block.
  cases.push_back({"a 15-character line at the block boundary",
                   std::string(1007, 'y') + "\r\nABCDEFGHIJKLMNO\r\nthird\r\n",
                   {std::string(15, 'y'), "ABCDEFGHIJKLMNO", "third"}});
  // CR is the last byte of a block and its LF the first of the next.
  cases.push_back({"a CR LF split across blocks",
                   std::string(1023, 'z') + "\r\nnext\r\n",
                   {std::string(15, 'z'), "next"}});
  return cases;
}

// Every case twice: reads as large as asked for, and short reads of 7 bytes,
// which must give the same entries.
class WordFileFormat : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WordFileFormat, EveryRuleOfTheFormat) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.wordFile = c.file;
    fake.maxBytesPerRead = GetParam();
    Console console(fake);
    console.StartUp();
    WordList words;
    FillWordList(words);
    LoadWordList(words, console, fake);
    for (int k = 1; k <= kWordCount; ++k) {
      const std::string expected =
          k <= static_cast<int>(c.firstEntries.size()) ? c.firstEntries[k - 1] : "";
      ASSERT_EQ(Entry(words, k), expected) << "entry " << k;
    }
    EXPECT_EQ(console.PendingFailure(), 0);
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(fake.closes, 1);
    for (std::size_t size : fake.readRequestSizes) EXPECT_EQ(size, kWordFileBufferSize);
    EXPECT_EQ(fake.screen.At(1, 1).character, ' ');  // nothing is written
  }
}

INSTANTIATE_TEST_SUITE_P(ReadSizes, WordFileFormat, ::testing::Values(0u, 7u));

TEST(WordList, FillMakesEveryEntryASingleSpace) {
  WordList words;
  FillWordList(words);
  for (int k = 1; k <= kWordCount; ++k) EXPECT_EQ(Entry(words, k), " ") << k;
}

TEST(WordList, AFileIsReadInOnePassOfWholeBlocks) {
  FakePlatform fake;
  fake.wordFile = std::string(2500, 'q');  // one line: 15 taken, the rest skipped
  Console console(fake);
  WordList words;
  LoadWordList(words, console, fake);
  // Three blocks of data and the empty read that tells the end.
  EXPECT_EQ(fake.readRequestSizes.size(), 4u);
}

// Sets up the screen as the program has it when it loads the list: the verse
// window active, the cursor on its bottom row, black on light grey.
void PrepareVerseWindow(Console& console) {
  console.StartUp();
  console.SetWindow(10, 5, 60, 20);
  console.SetBackground(7);
  console.SetForeground(0);
  console.PlaceCursor(1, 16);
}

TEST(WordList, AMissingFileWritesTheMessageOnRows18And19) {
  for (const int openError : {0, 13, 24}) {  // missing, access refused, no free handle
    FakePlatform fake;
    if (openError != 0) {
      fake.wordFile = "exists\r\n";
      fake.openError = openError;
    }
    Console console(fake);
    PrepareVerseWindow(console);
    WordList words;
    FillWordList(words);
    LoadWordList(words, console, fake);
    EXPECT_EQ(RowText(fake.screen, 18, 10, 60),
              "Please check to see that the file <HAIKU.DAT> is   ");
    EXPECT_EQ(RowText(fake.screen, 19, 10, 60),
              "in the same directory as this program.             ");
    EXPECT_EQ(fake.screen.At(10, 18).attribute, 0x70);
    EXPECT_EQ(fake.screen.At(58, 18).attribute, 0x70);  // the 49th character, a space
    EXPECT_EQ(fake.screen.At(59, 18).attribute, 0x07);
    EXPECT_EQ(fake.screen.cursorColumn, 10);
    EXPECT_EQ(fake.screen.cursorRow, 20);
    for (int k = 1; k <= kWordCount; ++k) ASSERT_EQ(Entry(words, k), " ") << k;
    EXPECT_EQ(console.PendingFailure(), 0);
    EXPECT_TRUE(fake.readRequestSizes.empty());
    EXPECT_EQ(fake.closes, 0);
  }
}

struct FailureCase {
  std::string name;
  std::string file;
  int failingRead;
  int closeError;
  std::map<int, std::string> entries;  // the others are empty
  std::uint16_t code;
  FailurePlace place;
};

TEST(WordList, ReadAndCloseFailuresArePendingWithTheirPlace) {
  // 85 lines of 12 bytes fill 1,020 bytes; line 86 has 4 of its characters
  // in the first block when the second read fails.
  std::string lines86;
  for (int k = 1; k <= 86; ++k) lines86 += "entry " + std::to_string(1000 + k) + "\r\n";
  std::map<int, std::string> first85;
  for (int k = 1; k <= 85; ++k) first85[k] = "entry " + std::to_string(1000 + k);
  std::map<int, std::string> withPart86 = first85;
  withPart86[86] = "entr";

  const std::vector<FailureCase> cases = {
      {"the first read fails", "alpha\r\nbeta\r\n", 1, 0, {}, 5, {kReadFailed, 1}},
      {"a read fails inside line 86", lines86, 2, 0, withPart86, 5, {kReadFailed, 0x56}},
      {"a read fails looking for the LF after a CR",
       std::string(1023, 'c') + "\r\nnext\r\n",
       2,
       0,
       {{1, std::string(15, 'c')}},
       5,
       {kReadFailed, 1}},
      {"the close fails",
       "alpha\r\nbeta\r\n",
       0,
       9,
       {{1, "alpha"}, {2, "beta"}},
       9,
       {kCloseFailed, 0}},
      {"the close fails after a failed read", lines86, 2, 9, withPart86, 9, {kCloseFailed, 0}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.wordFile = c.file;
    fake.failingRead = c.failingRead;
    fake.closeError = c.closeError;
    Console console(fake);
    console.StartUp();
    WordList words;
    FillWordList(words);
    LoadWordList(words, console, fake);
    for (int k = 1; k <= kWordCount; ++k) {
      const auto found = c.entries.find(k);
      ASSERT_EQ(Entry(words, k), found == c.entries.end() ? "" : found->second) << "entry " << k;
    }
    EXPECT_EQ(fake.closes, 1);  // closed even after a failed read
    if (c.failingRead != 0) {
      EXPECT_EQ(fake.readRequestSizes.size(), static_cast<std::size_t>(c.failingRead));
    }
    EXPECT_EQ(console.PendingFailure(), c.code);
    EXPECT_TRUE(fake.standardOutput.empty());  // nothing is shown yet
    EXPECT_THROW(console.EndLine(), testing::ProgramExit);
    char place[16];
    std::snprintf(place, sizeof place, "%04X:%04X", c.place.operation, c.place.entry);
    EXPECT_EQ(fake.standardOutput,
              "Runtime error 00" + std::to_string(c.code) + " at " + place + ".\r\n");
    EXPECT_EQ(fake.exitCode, c.code);
  }
}

}  // namespace
}  // namespace versemill
