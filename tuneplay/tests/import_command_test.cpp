/*
 * Checks how ParseImportArguments turns the words after "import" into two paths and a set of
 * options, or into an error message. One test covers the defaults and a command line with every
 * option, another the exact wording of refusals, and the last the escapes in titles. No file is
 * opened, so the paths are just text here.
 */
#include "tool/import_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tuneplay::tool {
namespace {

TEST(ImportArguments, DefaultsAndEveryOption) {
  const ParsedImportArguments plain = ParseImportArguments({"in.mid", "out.tune"});
  ASSERT_FALSE(plain.error);
  const ImportOptions& defaults = plain.arguments.options;
  EXPECT_EQ(plain.arguments.midiPath, "in.mid");
  EXPECT_EQ(plain.arguments.sourcePath, "out.tune");
  EXPECT_TRUE(defaults.channels.empty());
  EXPECT_TRUE(defaults.tracks.empty());
  EXPECT_TRUE(defaults.titles.empty());
  EXPECT_EQ(defaults.transpose, 0);
  EXPECT_EQ(defaults.tempoFactor, 1);
  // The two defaults have to fit each other: an arpeggio note may not be shorter than the shortest
  // tone, and 22 is not below 18.
  EXPECT_EQ(defaults.arpeggioUnits, 22);
  EXPECT_EQ(defaults.shortestUnits, 18);
  // The melody is chosen by track or by channel, each optional; with neither set, no choice was
  // given.
  EXPECT_FALSE(defaults.melody.track || defaults.melody.channel);
  EXPECT_EQ(defaults.startSeconds, 0);
  EXPECT_FALSE(defaults.endSeconds);
  EXPECT_EQ(defaults.showText, 1);
  EXPECT_EQ(defaults.keyAbort, 1);
  EXPECT_EQ(defaults.repeat, 0);
  EXPECT_EQ(defaults.repeatCount, 0);

  // Paths and options are mixed on purpose: the first word that is neither an option nor its value
  // is the MIDI file, the second the source. The word after an option is taken as its value even
  // if it begins with dashes, as "-12" and "--two--" do.
  const ParsedImportArguments all = ParseImportArguments({"--channels",
                                                          "1,2,16",
                                                          "in.mid",
                                                          "--tracks",
                                                          "3",
                                                          "--transpose",
                                                          "-12",
                                                          "--tempo",
                                                          "1.5",
                                                          "--arpeggio",
                                                          "0",
                                                          "--title",
                                                          "One",
                                                          "--title",
                                                          "--two--",
                                                          "out.tune",
                                                          "--show-text",
                                                          "0",
                                                          "--key-abort",
                                                          "0",
                                                          "--repeat",
                                                          "1",
                                                          "--repeat-count",
                                                          "255",
                                                          "--melody",
                                                          "c4",
                                                          "--shortest",
                                                          "20",
                                                          "--start",
                                                          "1.5",
                                                          "--end",
                                                          "30"});
  // The streamed message is evaluated only when the assertion fails, so the error is dereferenced
  // only when there is one.
  ASSERT_FALSE(all.error) << *all.error;
  const ImportOptions& o = all.arguments.options;
  EXPECT_EQ(all.arguments.midiPath, "in.mid");
  EXPECT_EQ(all.arguments.sourcePath, "out.tune");
  EXPECT_EQ(o.channels, (std::vector<int>{1, 2, 16}));
  EXPECT_EQ(o.tracks, (std::vector<int>{3}));
  EXPECT_EQ(o.transpose, -12);
  EXPECT_EQ(o.tempoFactor, 1.5);
  EXPECT_EQ(o.arpeggioUnits, 0);
  // A repeated --title adds a line and keeps the order given, rather than replacing the earlier
  // one.
  EXPECT_EQ(o.titles, (std::vector<std::string>{"One", "--two--"}));
  EXPECT_EQ(o.showText, 0);
  EXPECT_EQ(o.keyAbort, 0);
  EXPECT_EQ(o.repeat, 1);
  EXPECT_EQ(o.repeatCount, 255);
  // "c4" names channel 4, while a bare number, as in the "3" further down, names a track. Setting
  // one leaves the other empty.
  EXPECT_EQ(o.melody.channel, 4);
  EXPECT_FALSE(o.melody.track);
  EXPECT_EQ(o.shortestUnits, 20);
  EXPECT_EQ(o.startSeconds, 1.5);
  EXPECT_EQ(o.endSeconds, 30);
  const ParsedImportArguments track = ParseImportArguments({"a.mid", "b", "--melody", "3"});
  ASSERT_FALSE(track.error);
  EXPECT_EQ(track.arguments.options.melody.track, 3);
  EXPECT_FALSE(track.arguments.options.melody.channel);
}

TEST(ImportArguments, WrongArgumentsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Many values lie just outside a limit: 17 for channels, 49 for transpose, 251 for arpeggio, 256
  // for the repeat count. "nan" needs its own case because every ordered comparison with it is
  // false, so a test for too small or too large lets it through. The arpeggio length is checked
  // against the shortest tone after defaults are filled in: "--arpeggio 1" fails against the
  // default 18, and "--shortest 30" against the default 22. An end equal to the start is refused
  // too.
  const std::vector<Case> cases = {
      {{}, "import takes a MIDI file and a song source"},
      {{"a.mid"}, "import takes a MIDI file and a song source"},
      {{"a.mid", "b", "c"}, "import takes a MIDI file and a song source"},
      {{"a.mid", "b", "--speed", "2"}, "unknown option --speed"},
      {{"a.mid", "b", "--tempo"}, "--tempo needs a value"},
      {{"a.mid", "b", "--tempo", "0"}, "\"0\" is no value for --tempo"},
      {{"a.mid", "b", "--tempo", "11"}, "\"11\" is no value for --tempo"},
      {{"a.mid", "b", "--tempo", "nan"}, "\"nan\" is no value for --tempo"},
      {{"a.mid", "b", "--channels", "0"}, "\"0\" is no value for --channels"},
      {{"a.mid", "b", "--channels", "17"}, "\"17\" is no value for --channels"},
      {{"a.mid", "b", "--channels", "1,,2"}, "\"1,,2\" is no value for --channels"},
      {{"a.mid", "b", "--channels", "1,"}, "\"1,\" is no value for --channels"},
      {{"a.mid", "b", "--tracks", "0"}, "\"0\" is no value for --tracks"},
      {{"a.mid", "b", "--transpose", "49"}, "\"49\" is no value for --transpose"},
      {{"a.mid", "b", "--transpose", "+3"}, "\"+3\" is no value for --transpose"},
      {{"a.mid", "b", "--arpeggio", "251"}, "\"251\" is no value for --arpeggio"},
      {{"a.mid", "b", "--arpeggio", "1"},
       "an arpeggio note of 1 units would be shorter than the shortest tone, 18 units: choose "
       "--arpeggio 0 or 18 to 250"},
      {{"a.mid", "b", "--shortest", "30"},
       "an arpeggio note of 22 units would be shorter than the shortest tone, 30 units: choose "
       "--arpeggio 0 or 30 to 250"},
      {{"a.mid", "b", "--shortest", "4"}, "\"4\" is no value for --shortest"},
      {{"a.mid", "b", "--melody", "c17"}, "\"c17\" is no value for --melody"},
      {{"a.mid", "b", "--melody", "lead"}, "\"lead\" is no value for --melody"},
      {{"a.mid", "b", "--start", "-1"}, "\"-1\" is no value for --start"},
      {{"a.mid", "b", "--start", "5", "--end", "5"}, "--end must come after --start"},
      {{"a.mid", "b", "--arpeggio", "2x"}, "\"2x\" is no value for --arpeggio"},
      {{"a.mid", "b", "--repeat-count", "256"}, "\"256\" is no value for --repeat-count"},
  };
  for (const Case& c : cases) {
    const ParsedImportArguments parsed = ParseImportArguments(c.args);
    // Stops the whole test if parsing succeeded, since the next line dereferences the error.
    ASSERT_TRUE(parsed.error) << c.error;
    EXPECT_EQ(*parsed.error, c.error);
  }
}

// An \xHH escape names a character by its PC code page 437 byte, and the parsed title holds that
// character in UTF-8: C9 becomes ╔ and 01 becomes ☺.
TEST(ImportArguments, TitleEscapesWorkAsInASource) {
  struct Case {
    const char* given;
    const char* title;  // nullptr: refused
  };
  // The C++ literals double each backslash, so "a\\x41" reaches the parser as a\x41. An escape
  // takes exactly two hex digits: \x42c is B followed by a plain c, although c is a hex digit as
  // well. A bare quote needs no escape, but a backslash must begin a known one, so one at the very
  // end is refused.
  const std::vector<Case> cases = {
      {"a\\x41", "aA"},
      {"\\x41\\x42c", "ABc"},
      {"\\xc9\\xCD\\xbb", "╔═╗"},
      {"\\x01\\x24", "☺$"},
      {"back\\\\slash", "back\\slash"},
      {"say \\\"hi\\\"", "say \"hi\""},
      {"say \"hi\"", "say \"hi\""},
      {"plain ü ╔", "plain ü ╔"},
      {"", ""},
      {"a\\q", nullptr},
      {"a\\x4", nullptr},
      {"a\\xZZ", nullptr},
      {"a\\", nullptr},
  };
  for (const Case& c : cases) {
    const ParsedImportArguments parsed = ParseImportArguments({"a.mid", "b", "--title", c.given});
    if (c.title == nullptr) {
      ASSERT_TRUE(parsed.error) << c.given;
      // The message quotes the title as it was given, with its escapes left as they are.
      EXPECT_EQ(*parsed.error, std::string("\"") + c.given +
                                   "\" is no value for --title: write \\xHH (two hex digits), "
                                   "\\\\ or \\\"");
      continue;
    }
    ASSERT_FALSE(parsed.error) << c.given << ": " << *parsed.error;
    // An empty title still counts as one title line, so the list has one empty string and is not
    // itself empty.
    EXPECT_EQ(parsed.arguments.options.titles, std::vector<std::string>{c.title}) << c.given;
  }
}

}  // namespace
}  // namespace tuneplay::tool
