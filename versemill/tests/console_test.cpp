/*
 * Checks what Console leaves on the screen, in the cursor and in the platform's records for text,
 * control codes, windows, colours, keys, breaks and pending failures. Many tests use the fixture's
 * started console; those that need another start-up attribute or a fresh screen for each case
 * build their own. Positions given to PlaceCursor count from 1 inside the window, while the cursor
 * and At count on the whole screen. The end of the program arrives as a ProgramExit exception, so
 * the checks behind it see the state at that moment.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace versemill {
namespace {

using testing::FakePlatform;
using testing::ProgramExit;
using testing::RowText;

// A console on a screen of dots in 07h, so that untouched cells show.
class ConsoleTest : public ::testing::Test {
 protected:
  // StartUp leaves the cells as they are, so the dots filled in before it are still there when a
  // test begins.
  ConsoleTest() {
    fake.screen.cells.fill({'.', 0x07});
    console.StartUp();
  }
  // Column first, then row, both counted on the screen and not in the window.
  std::pair<int, int> Cursor() const { return {fake.screen.cursorColumn, fake.screen.cursorRow}; }

  // Must stay declared before console, which is built from it: members are constructed in the
  // order of their declaration.
  FakePlatform fake{0x07};
  Console console{fake};
};

TEST_F(ConsoleTest, StartUpTakesTheWholeScreenAndTheAttributeWithoutBlinkAndKeepsTheCursor) {
  // 9Eh is 1Eh with the blink bit 80h set; the start-up drops that bit.
  FakePlatform blinking(0x9E);
  blinking.screen.cursorColumn = 33;
  blinking.screen.cursorRow = 7;
  blinking.breakPending = true;  // from before the start: forgotten
  Console started(blinking);
  started.StartUp();
  EXPECT_EQ(started.Attribute(), 0x1E);
  EXPECT_EQ(started.ActiveWindow().left, 1);
  EXPECT_EQ(started.ActiveWindow().top, 1);
  EXPECT_EQ(started.ActiveWindow().right, 80);
  EXPECT_EQ(started.ActiveWindow().bottom, 25);
  EXPECT_EQ(blinking.screen.cursorColumn, 33);
  EXPECT_EQ(blinking.screen.cursorRow, 7);
  EXPECT_FALSE(blinking.breakPending);
}

TEST_F(ConsoleTest, StartUpPullsACursorOffTheScreenBackOntoIt) {
  FakePlatform offScreen;
  offScreen.screen.cursorColumn = 0;
  offScreen.screen.cursorRow = 200;
  Console started(offScreen);
  started.StartUp();
  // Each coordinate goes to the nearest edge on its own: column 0 becomes 1 and row 200 becomes
  // 25.
  EXPECT_EQ(offScreen.screen.cursorColumn, 1);
  EXPECT_EQ(offScreen.screen.cursorRow, 25);
  started.WriteText("x");  // and writing there stays on the screen
  EXPECT_EQ(offScreen.screen.At(1, 25).character, 'x');
}

TEST_F(ConsoleTest, TextWrapsAndScrollsInsideTheWindowOnly) {
  console.SetWindow(3, 2, 7, 4);  // 5 x 3
  console.SetBackground(7);
  console.SetForeground(0);
  // The 17 letters fall into rows of five: abcde, fghij, klmno, pq. The wrap behind o finds no
  // fourth row, so the window scrolls once and abcde is lost. The cursor stops behind q in window
  // column 3, which is screen column 5.
  console.WriteText("abcdefghijklmnopq");
  EXPECT_EQ(RowText(fake.screen, 1, 1, 9), ".........");
  EXPECT_EQ(RowText(fake.screen, 2, 1, 9), "..fghij..");
  EXPECT_EQ(RowText(fake.screen, 3, 1, 9), "..klmno..");
  EXPECT_EQ(RowText(fake.screen, 4, 1, 9), "..pq   ..");
  EXPECT_EQ(RowText(fake.screen, 5, 1, 9), ".........");
  EXPECT_EQ(Cursor(), (std::pair{5, 4}));
  // The scrolled-in row is blanked in the current attribute.
  EXPECT_EQ(fake.screen.At(7, 4).attribute, 0x70);
  EXPECT_EQ(fake.screen.At(8, 4).attribute, 0x07);
}

TEST_F(ConsoleTest, TextAsWideAsTheWindowLeavesAnEmptyRowBehindIt) {
  console.SetWindow(3, 2, 7, 6);
  // The fifth letter fills row 2 and the cursor wraps to row 3 at once; the line end then moves it
  // on to row 4.
  console.WriteLine("abcde");
  EXPECT_EQ(Cursor(), (std::pair{3, 4}));  // row 3 is left empty
  console.WriteLine("xy");
  EXPECT_EQ(RowText(fake.screen, 2, 3, 7), "abcde");
  EXPECT_EQ(RowText(fake.screen, 3, 3, 7), ".....");
  EXPECT_EQ(RowText(fake.screen, 4, 3, 7), "xy...");
}

TEST_F(ConsoleTest, EndLineOnTheBottomRowScrollsTheWindow) {
  console.SetWindow(3, 2, 7, 3);
  console.WriteLine("one");
  console.WriteLine("two");
  EXPECT_EQ(RowText(fake.screen, 2, 3, 7), "two..");
  // Spaces mark a row that was scrolled in; a row that was merely left alone would still show
  // dots.
  EXPECT_EQ(RowText(fake.screen, 3, 3, 7), "     ");
  EXPECT_EQ(Cursor(), (std::pair{3, 3}));
}

TEST_F(ConsoleTest, ControlCodes) {
  struct Case {
    const char* name;
    std::pair<int, int> start;  // inside the window 3..7 x 2..4
    std::string text;
    // Counted on the screen, unlike start: window position {2, 1} is {4, 2} here, 2 columns and 1
    // row further on.
    std::pair<int, int> cursor;
    std::vector<std::string> rows;  // screen rows 2..4, columns 3..7
    int bells;
  };
  // In the bottom-row case x lands in window column 2 of row 2, the first line feed goes to row 3
  // and the second scrolls, which lifts x to row 1. The y follows in column 3 of the blanked row,
  // as a line feed keeps the column. The strings with glyphs for control codes carry an explicit
  // length because they begin with a zero byte, which would otherwise end them at once.
  const std::vector<Case> cases = {
      {"bell", {2, 1}, "\a", {4, 2}, {".....", ".....", "....."}, 1},
      {"bell among text", {1, 1}, "a\ab", {5, 2}, {"ab...", ".....", "....."}, 1},
      {"backspace", {3, 2}, "\b", {4, 3}, {".....", ".....", "....."}, 0},
      {"backspace erases nothing", {1, 1}, "ab\bc", {5, 2}, {"ac...", ".....", "....."}, 0},
      {"backspace in the left column", {1, 2}, "\b\b", {3, 3}, {".....", ".....", "....."}, 0},
      {"line feed keeps the column", {3, 1}, "a\nb", {7, 3}, {"..a..", "...b.", "....."}, 0},
      {"line feed on the bottom row scrolls",
       {2, 2},
       "x\n\ny",
       {6, 4},
       {".x...", ".....", "  y  "},
       0},
      {"carriage return", {2, 2}, "ab\rc", {4, 3}, {".....", "cab..", "....."}, 0},
      {"other control codes are glyphs",
       {1, 1},
       std::string("\x00\x1b\x0c", 3),
       {6, 2},
       {std::string("\x00\x1b\x0c..", 5), ".....", "....."},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case keeps the bell count, the cursor and the cells of one case
    // out of the next.
    FakePlatform local;
    local.screen.cells.fill({'.', 0x07});
    Console window(local);
    window.StartUp();
    window.SetWindow(3, 2, 7, 4);
    window.PlaceCursor(c.start.first, c.start.second);
    window.WriteText(c.text);
    EXPECT_EQ((std::pair<int, int>{local.screen.cursorColumn, local.screen.cursorRow}), c.cursor);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(RowText(local.screen, 2 + i, 3, 7), c.rows[i].substr(0, 5)) << "row " << 2 + i;
    EXPECT_EQ(local.bells, c.bells);
  }
}

TEST_F(ConsoleTest, AttributeArithmetic) {
  // Every start-up value must end in the same attribute, which shows that background and
  // foreground together replace all eight bits, blink included.
  for (int startup = 0; startup < 256; ++startup) {
    FakePlatform local(static_cast<std::uint8_t>(startup));
    Console colours(local);
    colours.StartUp();
    colours.SetBackground(7);
    colours.SetForeground(0);
    EXPECT_EQ(colours.Attribute(), 0x70) << startup;
    colours.SetBackground(0);
    colours.SetForeground(7);
    EXPECT_EQ(colours.Attribute(), 0x07) << startup;
  }
  struct Case {
    std::uint8_t startup;
    bool foreground;
    std::uint8_t colour;
    std::uint8_t expected;
  };
  // Foreground 14h on 1Eh: the low four bits give 4, a value of 16 or more adds the blink bit 80h,
  // and the background 10h stays, so the result is 94h. Background FCh on 1Eh: the low three bits
  // give 4, moved up to 40h, and the foreground Eh stays, so the result is 4Eh.
  const std::vector<Case> cases = {
      {0x1E, true, 0x04, 0x14},                              // background kept
      {0x1E, true, 0x14, 0x94},                              // 16 and more: low four bits, blinking
      {0x1E, true, 0xFF, 0x9F},  {0x1E, false, 0x02, 0x2E},  // foreground kept
      {0x1E, false, 0x09, 0x1E},  // only the low three bits of a background
      {0x1E, false, 0xFC, 0x4E},
  };
  for (const Case& c : cases) {
    FakePlatform local(c.startup);
    Console colours(local);
    colours.StartUp();
    if (c.foreground)
      colours.SetForeground(c.colour);
    else
      colours.SetBackground(c.colour);
    EXPECT_EQ(colours.Attribute(), c.expected)
        << (c.foreground ? "foreground " : "background ") << int{c.colour};
  }
  // Blink survives a new background and is cleared by a new foreground below 16.
  console.SetForeground(0x1F);
  // The foreground 1Fh has made the attribute 8Fh. Background 3 replaces only bits 4 to 6, which
  // gives BFh, and foreground 1 then rewrites the low four bits and the blink bit, which gives
  // 31h.
  console.SetBackground(3);
  EXPECT_EQ(console.Attribute(), 0xBF);
  console.SetForeground(1);
  EXPECT_EQ(console.Attribute(), 0x31);
}

TEST_F(ConsoleTest, CharactersAreWrittenInTheCurrentAttribute) {
  // Background 1 and foreground 14 combine to 1 * 16 + 14 = 1Eh.
  console.SetBackground(1);
  console.SetForeground(14);
  console.WriteText("x");
  EXPECT_EQ(fake.screen.At(1, 1).character, 'x');
  EXPECT_EQ(fake.screen.At(1, 1).attribute, 0x1E);
}

TEST_F(ConsoleTest, RefusedWindowsChangeNothing) {
  console.SetWindow(10, 5, 60, 20);
  console.PlaceCursor(4, 3);
  // In turn: left beyond right, top beyond bottom, then a side past each edge of the 80 x 25
  // screen, and last a corner with negative coordinates. An accepted window would move the cursor
  // to its top left corner, so the cursor staying at 13, 7 (10 + 4 - 1 and 5 + 3 - 1) shows that
  // the call did nothing at all.
  const std::vector<std::vector<int>> refused = {{61, 5, 60, 20}, {10, 21, 60, 20}, {0, 5, 60, 20},
                                                 {10, 0, 60, 20}, {10, 5, 81, 20},  {10, 5, 60, 26},
                                                 {-1, -1, 5, 5}};
  for (const std::vector<int>& w : refused) {
    console.SetWindow(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(console.ActiveWindow().left, 10);
    EXPECT_EQ(console.ActiveWindow().top, 5);
    EXPECT_EQ(console.ActiveWindow().right, 60);
    EXPECT_EQ(console.ActiveWindow().bottom, 20);
    EXPECT_EQ(Cursor(), (std::pair{13, 7}));
  }
  console.SetWindow(80, 25, 80, 25);  // one cell is a window
  EXPECT_EQ(console.ActiveWindow().left, 80);
  EXPECT_EQ(Cursor(), (std::pair{80, 25}));
  console.WriteText("ab");  // each character scrolls the one-cell window
  EXPECT_EQ(fake.screen.At(80, 25).character, ' ');
  EXPECT_EQ(fake.screen.At(79, 25).character, '.');
}

TEST_F(ConsoleTest, RefusedCursorPositionsChangeNothing) {
  console.SetWindow(10, 5, 60, 20);  // 51 x 16
  console.PlaceCursor(51, 16);
  EXPECT_EQ(Cursor(), (std::pair{60, 20}));
  // Columns 52 and 17 for the row are the first values past the 51 x 16 window, and 0 is the first
  // one before it.
  const std::vector<std::pair<int, int>> refused = {{0, 1}, {1, 0}, {52, 1}, {1, 17}, {-3, 2}};
  for (const auto& [column, row] : refused) {
    console.PlaceCursor(column, row);
    EXPECT_EQ(Cursor(), (std::pair{60, 20})) << column << "," << row;
  }
}

TEST_F(ConsoleTest, SetWindowAndClearWindow) {
  console.SetWindow(3, 2, 5, 3);
  EXPECT_EQ(fake.screen.At(3, 2).character, '.');  // nothing on the screen changes
  console.PlaceCursor(2, 2);
  console.SetBackground(4);
  // Clears in the current attribute, background 4 with the foreground 7 of the start-up, so 47h,
  // and sends the cursor from window position 2, 2 back to the corner.
  console.ClearWindow();
  EXPECT_EQ(RowText(fake.screen, 2, 2, 6), ".   .");
  EXPECT_EQ(RowText(fake.screen, 3, 2, 6), ".   .");
  EXPECT_EQ(RowText(fake.screen, 4, 2, 6), ".....");
  EXPECT_EQ(fake.screen.At(4, 3).attribute, 0x47);
  EXPECT_EQ(Cursor(), (std::pair{3, 2}));
}

TEST_F(ConsoleTest, AKeyWithoutACharacterGivesZeroThenItsScanCodeWithoutWaiting) {
  fake.PressKey(0, 0x3B);    // F1
  fake.PressKey('x', 0x2D);  // a key with a character leaves nothing pending
  fake.PressKey('y', 0x15);
  EXPECT_EQ(console.GetKey(), 0);
  EXPECT_EQ(fake.waitKeyCalls, 1);
  EXPECT_EQ(console.GetKey(), 0x3B);
  // The scan code was kept by the first GetKey, so this second call adds no wait; x and y then
  // bring the count to 3.
  EXPECT_EQ(fake.waitKeyCalls, 1);
  EXPECT_EQ(console.GetKey(), 'x');
  EXPECT_EQ(console.GetKey(), 'y');
  EXPECT_EQ(fake.waitKeyCalls, 3);
  EXPECT_EQ(fake.screen.At(1, 1).character, '.');  // nothing is echoed
}

// The 32 is the distance from 'a' (97) to 'A' (65). Codes from 128 up come back unchanged.
TEST_F(ConsoleTest, UpperCaseFoldsOnlyAtoZ) {
  for (int code = 0; code < 256; ++code) {
    const std::uint8_t expected =
        (code >= 'a' && code <= 'z') ? static_cast<std::uint8_t>(code - 32) : code;
    EXPECT_EQ(Console::UpperCase(static_cast<std::uint8_t>(code)), expected) << code;
  }
}

TEST_F(ConsoleTest, BreakWhileWaitingWritesCaretCAndEndsWith255) {
  console.SetWindow(3, 2, 10, 5);
  console.WriteText("abc");
  fake.PressBreak();
  fake.PressKey('z');  // waiting behind the break: discarded
  // A copy, since the platform's own screen changes during GetKey.
  const TextScreen before = fake.screen;
  // EXPECT_THROW checks only the type of the exception, so the inner handler checks the exit code
  // and throws it on for the macro to see.
  EXPECT_THROW(
      {
        try {
          console.GetKey();
        } catch (const ProgramExit& exit) {
          EXPECT_EQ(exit.code, 255);
          throw;
        }
      },
      ProgramExit);
  EXPECT_EQ(RowText(fake.screen, 2, 3, 10), "abc^C...");
  // The line end behind ^C takes the cursor to the left column of the next row.
  EXPECT_EQ(Cursor(), (std::pair{3, 3}));
  EXPECT_EQ(fake.discardKeysCalls, 1);
  // WaitKey took the break itself off the queue; the z behind it went with DiscardKeys.
  EXPECT_EQ(fake.ScriptedKeysLeft(), 0u);
  EXPECT_TRUE(fake.standardOutput.empty());
  // Nothing else on the screen changed.
  TextScreen expected = before;
  // The text abc fills columns 3 to 5 of the window's first row, so the caret belongs in column 6.
  expected.At(6, 2) = {'^', 0x07};
  expected.At(7, 2) = {'C', 0x07};
  for (std::size_t i = 0; i < expected.cells.size(); ++i)
    ASSERT_EQ(fake.screen.cells[i].character, expected.cells[i].character) << i;
}

TEST_F(ConsoleTest, BreakDuringALineIsActedOnAfterTheLineEndAndScrollsOnTheBottomRow) {
  console.SetWindow(3, 2, 10, 3);
  // Window row 2 is the bottom row, screen row 3. The first scroll lifts hi! to row 2, and the
  // second pushes it out and puts ^C in its place.
  console.PlaceCursor(1, 2);
  console.WriteText("hi");
  fake.breakPending = true;
  console.WriteText("!");  // text writing doesn't act on it
  EXPECT_THROW(console.EndLine(), ProgramExit);
  EXPECT_EQ(fake.exitCode, 255);
  // "hi!", line end (scroll), "^C", line end (scroll).
  EXPECT_EQ(RowText(fake.screen, 2, 3, 10), "^C      ");
  EXPECT_EQ(RowText(fake.screen, 3, 3, 10), "        ");
  EXPECT_EQ(Cursor(), (std::pair{3, 3}));
}

TEST_F(ConsoleTest, BreakPendingWhenTheScanCodeIsTakenEndsTheProgram) {
  fake.PressKey(0, 0x48);  // cursor up
  EXPECT_EQ(console.GetKey(), 0);
  // The next GetKey has a scan code at hand and needs no wait, yet it must still act on the break
  // before giving the code out.
  fake.breakPending = true;
  EXPECT_THROW(console.GetKey(), ProgramExit);
  EXPECT_EQ(fake.exitCode, 255);
}

TEST_F(ConsoleTest, PendingFailureSilencesTextAndEndLineWritesTheReport) {
  struct Case {
    std::uint16_t code;
    FailurePlace place;
    std::string report;
  };
  // The code is written as at least three decimal digits, so 5 becomes 005, and both halves of the
  // place as four upper-case hex digits, so 0056h stays 0056.
  const std::vector<Case> cases = {
      {5, {0x0001, 0x0056}, "Runtime error 005 at 0001:0056.\r\n"},
      {21, {0x0001, 0x0001}, "Runtime error 021 at 0001:0001.\r\n"},
      {123, {0x0002, 0x0000}, "Runtime error 123 at 0002:0000.\r\n"},
      {255, {0xABCD, 0xEF09}, "Runtime error 255 at ABCD:EF09.\r\n"},
  };
  for (const Case& c : cases) {
    FakePlatform local;
    local.screen.cells.fill({'.', 0x07});
    Console failing(local);
    failing.StartUp();
    failing.SetPendingFailure(c.code, c.place);
    EXPECT_EQ(failing.PendingFailure(), c.code);
    failing.WriteText("nothing");
    // The text of WriteLine is swallowed like that of WriteText; its line end then writes the
    // report to standard output and exits with the failure's code. The dots and the cursor at 1, 1
    // show that the screen took no part in it.
    EXPECT_THROW(failing.WriteLine("of this"), ProgramExit);
    EXPECT_EQ(local.standardOutput, c.report);
    EXPECT_EQ(local.exitCode, c.code);
    EXPECT_EQ(RowText(local.screen, 1), std::string(80, '.'));
    EXPECT_EQ(local.screen.cursorColumn, 1);
    EXPECT_EQ(local.screen.cursorRow, 1);
  }
}

TEST_F(ConsoleTest, ALaterFailureReplacesTheEarlierOne) {
  console.SetPendingFailure(5, {1, 3});
  console.SetPendingFailure(9, {2, 0});
  // Both the code and the place come from the second failure; nothing of the first is reported.
  EXPECT_THROW(console.EndLine(), ProgramExit);
  EXPECT_EQ(fake.standardOutput, "Runtime error 009 at 0002:0000.\r\n");
  EXPECT_EQ(fake.exitCode, 9);
}

TEST_F(ConsoleTest, WriteTextTakesAtMost255Characters) {
  console.WriteText(std::string(300, 'x'));
  // 255 characters: rows 1-3 full (240), then 15 on row 4.
  EXPECT_EQ(RowText(fake.screen, 4, 1, 17), std::string(15, 'x') + "..");
  EXPECT_EQ(Cursor(), (std::pair{16, 4}));
}

}  // namespace
}  // namespace versemill
