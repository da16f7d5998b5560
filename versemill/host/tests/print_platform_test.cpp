/*
 * Checks how a verse count is read from the arguments and how a finished verse is picked off the
 * screen. The verse cases go through a Console that writes to a PrintPlatform, whose Screen() is
 * then handed to VerseAboveCursor, so wrapping and scrolling have already happened when the verse
 * is looked for.
 */
#include "host/print_platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/program.h"

namespace versemill::host {
namespace {

TEST(PrintedVerseCount, ReadsOneNumberInRange) {
  struct Case {
    std::vector<const char*> arguments;
    std::optional<int> count;
  };
  // Digits alone are accepted, from 1 to 10000, and no argument means 1. Leading zeros do not make
  // a number octal or invalid, and one too large for an int gives nullopt.
  const Case cases[] = {
      {{}, 1},
      {{"1"}, 1},
      {{"3"}, 3},
      {{"007"}, 7},
      {{"10000"}, 10000},
      {{"10001"}, std::nullopt},
      {{"0"}, std::nullopt},
      {{"-1"}, std::nullopt},
      {{"+2"}, std::nullopt},
      {{" 2"}, std::nullopt},
      {{"2 "}, std::nullopt},
      {{"2x"}, std::nullopt},
      {{""}, std::nullopt},
      {{"99999999999999999999"}, std::nullopt},
      {{"2", "3"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty list has no element 0 to name in the message.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(PrintedVerseCount(c.arguments), c.count) << shown;
  }
}

// The verse window as the program leaves it after each verse: written
// through the console, which wraps and scrolls as on the screen.
std::string VerseAfterWriting(const std::vector<std::string>& lines) {
  PrintPlatform platform(1, STDOUT_FILENO);
  Console console(platform);
  console.StartUp();
  console.SetWindow(kVerseWindow.left, kVerseWindow.top, kVerseWindow.right, kVerseWindow.bottom);
  for (const std::string& line : lines) console.WriteLine(line);
  return VerseAboveCursor(platform.Screen());
}

TEST(VerseAboveCursor, IsTheLastVerseAsTheWindowShowsIt) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string verse;
  };
  const std::string longLine(60, 'w');
  // In the wrapping case the window is 51 columns wide: the space and 50 w's fill one row and the
  // other 10 start the next. Pattern #5 has the same layout as the Pattern #1 case in UTF-8 yet
  // gives an empty verse, so the number counts too.
  const Case cases[] = {
      {"one verse",
       {"", "", "", "", "Pattern #2", " a frog;", " the old pond", " water"},
       "Pattern #2\n a frog;\n the old pond\n water\n"},
      {"the last of two",
       {"", "Pattern #1", " one...", " two", " three", "", "", "", "", "Pattern #4", " four;",
        " five", " six"},
       "Pattern #4\n four;\n five\n six\n"},
      {"a long line wraps as shown",
       {"", "Pattern #3", " " + longLine, " b", " c"},
       "Pattern #3\n " + std::string(50, 'w') + "\n" + std::string(10, 'w') + "\n b\n c\n"},
      {"code page 437 in UTF-8",
       {"", "Pattern #1", " caf\x82...", " \x9b", " d"},
       "Pattern #1\n caf\u00e9...\n \u00a2\n d\n"},
      {"no heading", {"", " a", " b", " c"}, ""},
      {"a heading in the words is not one", {"", "Pattern #5", " a", " b", " c"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VerseAfterWriting(c.lines), c.verse) << c.what;
}

}  // namespace
}  // namespace versemill::host
