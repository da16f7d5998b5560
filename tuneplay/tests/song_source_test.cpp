/*
 * Checks the conversion between a song block and its source text in both directions, and the
 * limits on each. Valid blocks, chosen and random, are written as source and parsed again, and
 * must come back byte for byte. Hand-written sources are compared with blocks built from fields,
 * and faulty ones must give an error with a line number and no block. CheckBlock is also tried
 * directly on malformed blocks.
 */
#include "tool/song_source.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/song_fixture.h"

namespace tuneplay::tool {
namespace {

using tuneplay::testing::BlockFields;
using tuneplay::testing::BuildBlock;

// Uses EXPECT, since ASSERT cannot be used in a function that returns a value. The message reads
// parsed.error only when the check fails, which is when there is an error to read. After a failure
// the caller's comparison fails as well, because the block is then empty.
std::vector<std::uint8_t> RoundTrip(const std::vector<std::uint8_t>& block) {
  const std::string source = WriteSongSource(block);
  const ParsedSong parsed = ParseSongSource(source);
  EXPECT_FALSE(parsed.error) << parsed.error->line << ": " << parsed.error->message << "\n"
                             << source;
  return parsed.block;
}

// Title lines that hold every byte but "$", 80 to a line.
std::vector<std::string> EveryByteLines() {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    // "$" ends a line in the block, so no title can hold it. The other 255 bytes make three lines
    // of 80 and one of 15.
    if (byte != '$') all += static_cast<char>(byte);
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < all.size(); at += 80) lines.push_back(all.substr(at, 80));
  return lines;
}

TEST(SongSource, OddButValidBlocksSurviveTheRoundTrip) {
  // These are the corners of the format: a line count without lines, divisors that are no note's,
  // empty lines, and 80 quotes, which grow when escaped but still count as 80. 4560 lies next to
  // C4's 4561 and must not be rounded to it.
  const std::vector<std::vector<std::uint8_t>> blocks = {
      BuildBlock({.showText = 1,
                  .keyAbort = 1,
                  .lines = tuneplay::testing::TitleBoxLines(),
                  .notes = {{1140, 66, 1}, {2280, 22, 1}}}),
      BuildBlock({.showText = 2,
                  .lineCount = 7,
                  .keyAbort = 9,
                  .repeatFlag = 3,
                  .repeatCount = 0,
                  .notes = {{0, 0, 0}, {65535, 1001, 65535}}}),
      BuildBlock({.showText = 0xFF, .notes = {{4560, 1000, 2}}}),
      BuildBlock({.showText = 1, .lines = EveryByteLines(), .notes = {{508, 5, 5}}}),
      BuildBlock({.showText = 1, .lines = {"", "", std::string(80, '"')}, .notes = {{1, 2, 3}}}),
  };
  for (const auto& block : blocks) EXPECT_EQ(RoundTrip(block), block);

  auto marked = BuildBlock({.notes = {{100, 1, 1}}});
  // The length is given because the first byte is 0, which would end a C string. The literal is
  // split since "ab" would otherwise be read as more hex digits of \xFF. Unlike a title, the
  // marker may hold a "$".
  std::copy_n(
      "\x00$\"\\\xFF"
      "ab",
      7, marked.begin());
  EXPECT_EQ(RoundTrip(marked), marked);
}

TEST(SongSource, RandomValidBlocksSurviveTheRoundTrip) {
  // The fixed seed gives the same blocks on every run, so a failing round can be repeated.
  std::mt19937 random(437);
  const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  const auto word = [&] { return static_cast<std::uint16_t>(random()); };
  for (int round = 0; round < 200; ++round) {
    BlockFields fields{.showText = static_cast<std::uint8_t>(random() % 3),
                       .keyAbort = byte(),
                       .repeatFlag = byte(),
                       .repeatCount = byte()};
    // Only a show-text of 1 has text, and then at least one line, as a line count of 0 is refused.
    // For 0 and 2 there is no text and the line count may be any byte.
    if (fields.showText == 1) {
      for (int line = 0, lines = 1 + random() % 5; line < lines; ++line) {
        std::string text;
        for (int i = 0, n = random() % 81; i < n; ++i) {
          const std::uint8_t b = byte();
          text += static_cast<char>(b == '$' ? 0 : b);
        }
        fields.lines.push_back(text);
      }
    } else {
      fields.lineCount = byte();
    }
    for (int note = 0, notes = 1 + random() % 20; note < notes; ++note) {
      fields.notes.push_back({word(), word(), word()});
    }
    const auto block = BuildBlock(fields);
    ASSERT_EQ(RoundTrip(block), block) << round;
  }
}

TEST(SongSource, ReadsNamesNumbersEscapesAndComments) {
  // The source is UTF-8 and the block code page 437: U+2554 becomes C9 and the no-break space FF.
  // A ";" inside the quotes is text, one after them starts a comment. The title alone sets
  // show-text to 1 and the line count to 1.
  const ParsedSong song = ParseSongSource(
      "; a comment\n"
      "repeat 1\r\n"
      "title \"\xE2\x95\x94\\x01\\\\\\\"\xC2\xA0;\"  ; box corner\n"
      "notes\n"
      "C4 1 2\n"
      "  \t\n"
      "4561 65535 0 ; the same pitch as a divisor\n");
  ASSERT_FALSE(song.error) << song.error->message;
  const std::vector<std::uint8_t> expected =
      BuildBlock({.showText = 1,
                  .repeatFlag = 1,
                  .lines = {"\xC9\x01\\\"\xFF;"},
                  .notes = {{4561, 1, 2}, {4561, 65535, 0}}});
  EXPECT_EQ(song.block, expected);
}

// One faulty source: why labels a failure, line counts from 1, and message is only a part of the
// expected text, so the rest of the wording is free to change.
struct BadSource {
  const char* why;
  std::string text;
  int line;
  const char* message;
};

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

TEST(SongSource, EveryLimitAndMistakeNamesItsLine) {
  // A valid ending, so that the fault before it is the only one in the source.
  const std::string notes = "notes\nC4 1 1\n";
  const std::vector<BadSource> cases = {
      {"show-text 1 without lines", "key-abort 1\nshow-text 1\n" + notes, 2, "title lines"},
      {"256 title lines", Lines(256, "title \"x\"\n") + notes, 256, "255"},
      {"81 characters", "title \"" + std::string(81, 'x') + "\"\n" + notes, 1, "at most 80"},
      {"a dollar", "\ntitle \"a$b\"\n" + notes, 2, "\"$\""},
      {"a dollar escaped", "title \"\\x24\"\n" + notes, 1, "\"$\""},
      {"a line count that disagrees", "title \"a\"\nline-count 2\n" + notes, 2, "line-count"},
      {"titles with show-text 0", "show-text 0\n\ntitle \"a\"\n" + notes, 3, "show-text 1"},
      {"no notes line", "key-abort 1\n\n", 2, "notes"},
      {"no note records", "key-abort 1\nnotes\n; none\n", 2, "no note records"},
      {"65,536 notes", "notes\n" + Lines(65536, "C5 1 1\n"), 65537, "65535"},
      {"a divisor too large", "notes\nC4 1 1\n65536 1 1\n", 3, "no pitch"},
      {"C0, below the range", "notes\nC0 1 1\n", 2, "a note name from D0 to B9"},
      {"C#0, below the range", "notes\nC#0 1 1\n", 2, "a note name from D0 to B9"},
      {"Db0, below the range", "notes\nDb0 1 1\n", 2, "a note name from D0 to B9"},
      {"one title, two counted", "title \"a\"\nline-count 2\n" + notes, 2, "there is 1 title line"},
      {"two titles, one counted", "title \"a\"\ntitle \"b\"\nline-count 1\n" + notes, 3,
       "there are 2 title lines"},
      {"a duration too large", "notes\nC4 65536 1\n", 2, "65535"},
      {"a record short of a field", "notes\nC4 1\n", 2, "a pitch"},
      {"a flag above 255", "repeat 256\n" + notes, 1, "0 to 255"},
      {"a field stated twice", "repeat 1\nrepeat 1\n" + notes, 2, "line 1"},
      {"a glyph outside code page 437", "title \"\xE2\x82\xAC\"\n" + notes, 1, "U+20AC"},
      {"a bad escape", "title \"\\q\"\n" + notes, 1, "escape"},
      {"an open string", "title \"abc\n" + notes, 1, "closing"},
      {"an unknown keyword", "tempo 120\n" + notes, 1, "tempo"},
      {"a marker of 6 bytes", "marker \"TUNEHD\"\n" + notes, 1, "7 bytes"},
  };
  for (const BadSource& bad : cases) {
    const ParsedSong parsed = ParseSongSource(bad.text);
    ASSERT_TRUE(parsed.error) << bad.why;
    EXPECT_EQ(parsed.error->line, bad.line) << bad.why;
    EXPECT_NE(parsed.error->message.find(bad.message), std::string::npos)
        << bad.why << ": " << parsed.error->message;
    EXPECT_TRUE(parsed.block.empty()) << bad.why;
  }
}

TEST(SongSource, ATitleRowIsPaddedToTheWholeRow) {
  // A title-row is filled with spaces to 80 characters, so 4 characters get 76 and an empty one
  // gets 80. A plain title such as "end" keeps its length.
  const ParsedSong parsed =
      ParseSongSource("title-row \"  \\xC9\\xBB\"\ntitle-row \"\"\ntitle-row \"" +
                      std::string(80, 'x') + "\"\ntitle \"end\"\nnotes\nC4 1 1\n");
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  const std::vector<std::uint8_t> expected =
      BuildBlock({.showText = 1,
                  .lines = {"  \xC9\xBB" + std::string(76, ' '), std::string(80, ' '),
                            std::string(80, 'x'), "end"},
                  .notes = {{4561, 1, 1}}});
  EXPECT_EQ(parsed.block, expected);

  // Padding never cuts: a row of 81 characters is refused like a title.
  const ParsedSong tooLong =
      ParseSongSource("title-row \"" + std::string(81, 'x') + "\"\nnotes\nC4 1 1\n");
  ASSERT_TRUE(tooLong.error);
  EXPECT_NE(tooLong.error->message.find("at most 80"), std::string::npos);
}

TEST(SongSource, TheMostLinesAndNotesAreAllowed) {
  // The line count is one byte and the note count two, hence 255 and 65535. The full block has 14
  // + 20655 + 393210 = 413879 bytes.
  const ParsedSong parsed = ParseSongSource(Lines(255, "title \"" + std::string(80, 'x') + "\"\n") +
                                            "notes\n" + Lines(65535, "D7 0 0\n"));
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  EXPECT_EQ(parsed.block.size(), 14u + 255 * 81 + 6 * 65535);
  EXPECT_FALSE(CheckBlock(parsed.block));
}

TEST(CheckBlock, RefusesEveryBlockOutsideTheLimits) {
  const std::vector<NoteRecord> one = {{100, 1, 1}};
  // With 81 characters the "$" is the 82nd byte, one too late for a line.
  auto noDollar = BuildBlock({.showText = 1, .lines = {std::string(81, 'x')}, .notes = one});
  auto cut = BuildBlock({.notes = {{1, 1, 1}, {2, 2, 2}}});
  // Two records need 12 bytes and 11 are left.
  cut.pop_back();
  auto trailing = BuildBlock({.notes = one});
  trailing.push_back(0);
  // One and two extra bytes are separate cases because the message has a singular and a plural
  // form.
  auto trailing2 = trailing;
  trailing2.push_back(0);
  auto tooShort = BuildBlock({.notes = one});
  tooShort.resize(tooShort.size() - 5);
  const std::vector<std::pair<std::vector<std::uint8_t>, const char*>> cases = {
      {std::vector<std::uint8_t>(13, 0), "14 bytes"},
      {BuildBlock({.showText = 1, .lineCount = 0, .notes = one}), "line count of 0"},
      {noDollar, "text line 1"},
      {BuildBlock({.noteCount = 0}), "note count is 0"},
      {cut, "asks for 12"},
      {trailing, "1 byte follows"},
      {trailing2, "2 bytes follow"},
      {tooShort, "1 byte of note records where"},
  };
  for (const auto& [block, message] : cases) {
    const auto problem = CheckBlock(block);
    ASSERT_TRUE(problem) << message;
    EXPECT_NE(problem->find(message), std::string::npos) << *problem;
  }
  // A sound block must give no problem, or a check that refused everything would pass the cases
  // above.
  EXPECT_FALSE(CheckBlock(BuildBlock({.showText = 1, .lines = {"a"}, .notes = one})));
}

}  // namespace
}  // namespace tuneplay::tool
