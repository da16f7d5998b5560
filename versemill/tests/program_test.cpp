/*
 * Runs the whole program on a FakePlatform with a frozen clock and, in many tests, numbered words,
 * so that a verse is predictable and names the entries it picked. Some tests drive a Versemill
 * step by step, StartUp first; others let ScriptedRun play a list of keys until the program exits.
 * Such a list has to lead to an end, by a q, a break or a failure, because running out of keys
 * throws KeysExhausted. The checks read the final screen or the copies that the platform took at
 * each wait for a key.
 */
#include "core/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace versemill {
namespace {

using testing::FakePlatform;
using testing::NumberedWordFile;
using testing::ProgramExit;
using testing::RowText;

// At 12:34:56.78 every verse is pattern 3, with entries 3 38 97; 119 3 36 75;
// 3 83 107.
constexpr TimeOfDay kFixedTime{12, 34, 56, 78};

// The constructor sets the clock and the word file; a test may replace either one, or add keys,
// before it calls ToTheEnd.
struct ScriptedRun {
  explicit ScriptedRun(std::uint8_t startupAttribute = 0x07) : fake(startupAttribute) {
    fake.time = kFixedTime;
    fake.wordFile = NumberedWordFile();
  }
  // Runs the program to its end; returns the exit code.
  int ToTheEnd() {
    // The exit comes as an exception, so the result is returned from the handler. KeysExhausted
    // isn't caught here and makes the test fail.
    try {
      RunVersemill(fake);
    } catch (const ProgramExit& exit) {
      return exit.code;
    }
  }
  FakePlatform fake;
};

// Screen coordinates, both ends included: 51 columns by 16 rows.
bool InVerseWindow(int column, int row) {
  return column >= 10 && column <= 60 && row >= 5 && row <= 20;
}

TEST(Program, TheStartScreenCellByCell) {
  // The second start-up attribute tells cells that take the platform's attribute from cells that
  // are given a fixed one.
  for (const std::uint8_t startup : {std::uint8_t{0x07}, std::uint8_t{0x1E}}) {
    FakePlatform fake(startup);
    // A cell that the start-up failed to write would still show # in 4Fh.
    fake.screen.cells.fill({'#', 0x4F});  // whatever was there before
    fake.screen.cursorColumn = 40;
    fake.screen.cursorRow = 12;
    fake.wordFile = NumberedWordFile();
    Versemill program(fake);
    program.StartUp();

    const std::string title = " THE VERSEMILL ";
    const std::string credit(kCreditText);
    const std::string prompt = " Press Q to Quit, Any key to display a Haiku ";
    // The loops below index these strings by column: 34..60 is 27 characters and 13..57 is 45. The
    // lengths are asserted first so that no index runs past an end.
    ASSERT_EQ(credit.size(), 27u);
    ASSERT_EQ(prompt.size(), 45u);
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        char character = ' ';
        std::uint8_t attribute = startup;
        if (row == 2 && column >= 11 && column < 11 + 15) {
          character = title[column - 11];
          attribute = 0x70;
        } else if (row == 2 && column >= 34 && column <= 60) {
          character = credit[column - 34];
          attribute = 0x70;
        } else if (row == 23 && column >= 13 && column <= 57) {
          character = prompt[column - 13];
          attribute = 0x70;
        } else if (row >= 5 && row <= 19 && column >= 10 && column <= 59) {
          attribute = 0x70;
        }
        const Cell cell = fake.screen.At(column, row);
        // The cast makes a character above 127 compare as its byte value even where char is
        // signed.
        ASSERT_EQ(cell.character, static_cast<std::uint8_t>(character))
            << "column " << column << " row " << row;
        ASSERT_EQ(cell.attribute, attribute) << "column " << column << " row " << row;
      }
    }
    // Column 60 of the verse window and its row 20 keep the start-up attribute.
    EXPECT_EQ(fake.screen.At(60, 5).attribute, startup);
    EXPECT_EQ(fake.screen.At(10, 20).attribute, startup);
    EXPECT_EQ(fake.screen.cursorColumn, 10);
    EXPECT_EQ(fake.screen.cursorRow, 20);
    EXPECT_EQ(program.GetConsole().Attribute(), 0x70);
    EXPECT_EQ(program.GetConsole().ActiveWindow().left, 10);
    EXPECT_EQ(program.GetConsole().ActiveWindow().bottom, 20);
    // Entry 124 is the last line of the numbered file, so its text shows that loading went through
    // to the end.
    EXPECT_EQ(std::string(program.Words().Entry(124).View()), "124");
  }
}

TEST(Program, HandleKeyQuitsOnlyOnQAndClearsOnlyOnEnter) {
  struct Case {
    std::uint8_t character;
    bool quits;
    bool clears;
  };
  // P and R are the neighbours of Q, and D1h is Q (51h) with the top bit set, so the whole byte
  // has to match. Enter is 13; a line feed, 10, doesn't clear.
  const std::vector<Case> cases = {{'q', true, false},  {'Q', true, false},   {13, false, true},
                                   {' ', false, false}, {'P', false, false},  {'R', false, false},
                                   {10, false, false},  {0x1B, false, false}, {0xD1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.character});
    FakePlatform fake;
    fake.wordFile = NumberedWordFile();
    Versemill program(fake);
    program.StartUp();
    fake.screen.At(30, 12).character = '*';  // something in the verse window
    fake.PressKey(c.character);
    program.HandleKey();
    EXPECT_EQ(program.QuitRequested(), c.quits);
    EXPECT_EQ(fake.screen.At(30, 12).character == ' ', c.clears);
    // A clear puts the cursor in the window's top row, 5; otherwise it stays in row 20, where the
    // start-up left it.
    EXPECT_EQ(fake.screen.cursorRow, c.clears ? 5 : 20);
  }
}

TEST(Program, EnterClearsTheVerseWindowAndTheVerseStartsAtItsTop) {
  ScriptedRun run(0x1E);
  // The x puts a verse into the window first, so that Enter has something to clear.
  run.fake.PressKey('x');
  run.fake.PressKey(13, 0x1C);
  run.fake.PressBreak();
  EXPECT_EQ(run.ToTheEnd(), 255);
  // One copy for each wait: before the x, before Enter and before the break. The first is thus the
  // start screen.
  ASSERT_EQ(run.fake.shownScreens.size(), 3u);
  const TextScreen& start = run.fake.shownScreens[0];
  const TextScreen& screen = run.fake.screen;
  // The verse starts in row 5 with four empty rows, then come its heading in row 9 and its three
  // lines in rows 10 to 12: eight rows in all.
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(RowText(screen, row, 10, 60), std::string(51, ' '));
  EXPECT_EQ(RowText(screen, 9, 10, 21), "Pattern #3  ");
  EXPECT_EQ(RowText(screen, 10, 10, 20), " 3 38 97;  ");
  EXPECT_EQ(RowText(screen, 11, 10, 23), " 119 3 36 75  ");
  EXPECT_EQ(RowText(screen, 12, 10, 20), " 3 83 107  ");
  EXPECT_EQ(RowText(screen, 13, 10, 13), "^C  ");  // the break, at the cursor
  for (int row = 14; row <= 20; ++row)
    EXPECT_EQ(RowText(screen, row, 10, 60), std::string(51, ' '));
  // All 51 x 16 cells are light grey now, and nothing outside the window moved.
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (InVerseWindow(column, row)) {
        ASSERT_EQ(screen.At(column, row).attribute, 0x70) << column << "," << row;
      } else {
        ASSERT_EQ(screen.At(column, row).character, start.At(column, row).character);
        ASSERT_EQ(screen.At(column, row).attribute, start.At(column, row).attribute);
      }
    }
  }
  // One reading for the x and one for Enter; the break ends the run before a third verse.
  EXPECT_EQ(run.fake.timeReads, 2);
}

TEST(Program, AnyOtherKeyAddsAVerseAtTheBottomAndTheSameTimeGivesTheSameVerse) {
  ScriptedRun run;
  run.fake.PressKey(' ', 0x39);
  run.fake.PressKey('z', 0x2C);
  run.fake.PressBreak();
  EXPECT_EQ(run.ToTheEnd(), 255);
  ASSERT_EQ(run.fake.shownScreens.size(), 3u);
  const TextScreen& afterOne = run.fake.shownScreens[1];
  const TextScreen& afterTwo = run.fake.shownScreens[2];
  // Each verse takes 8 rows and ends on row 19, the cursor on row 20.
  EXPECT_EQ(RowText(afterOne, 16, 10, 19), "Pattern #3");
  EXPECT_EQ(RowText(afterOne, 19, 10, 20), " 3 83 107  ");
  EXPECT_EQ(afterOne.cursorRow, 20);
  for (int row = 13; row <= 19; ++row)  // the first verse moved up by 8 rows
    EXPECT_EQ(RowText(afterTwo, row - 8, 10, 60), RowText(afterOne, row, 10, 60)) << row;
  // Rows 12 to 19 are the eight rows of the newest verse. They match because the clock has not
  // moved, so the same words are picked again.
  for (int row = 12; row <= 19; ++row)
    EXPECT_EQ(RowText(afterTwo, row, 10, 60), RowText(afterOne, row, 10, 60)) << row;
}

class QuitKey : public ::testing::TestWithParam<char> {};

TEST_P(QuitKey, WritesOneMoreVerseThenClearsTheScreenAndEndsWithZero) {
  // The start-up attribute 1Eh differs from the 07h expected at the end, so the final clear can't
  // pass by leaving the old colours in place.
  ScriptedRun run(0x1E);
  run.fake.PressKey(static_cast<std::uint8_t>(GetParam()), 0x10);
  EXPECT_EQ(run.ToTheEnd(), 0);
  // The q only asks for the end: the verse that follows each key is still written before the
  // program stops.
  EXPECT_EQ(run.fake.timeReads, 1);  // one verse
  EXPECT_EQ(run.fake.waitKeyCalls, 1);
  for (const Cell& cell : run.fake.screen.cells) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.attribute, 0x07);
  }
  EXPECT_EQ(run.fake.screen.cursorColumn, 1);
  EXPECT_EQ(run.fake.screen.cursorRow, 1);
  EXPECT_TRUE(run.fake.standardOutput.empty());
}

// Runs each QuitKey test once for each letter case.
INSTANTIATE_TEST_SUITE_P(UpperAndLower, QuitKey, ::testing::Values('Q', 'q'));

TEST(Program, AFunctionKeyGivesTwoVerses) {
  ScriptedRun run;
  run.fake.PressKey(0, 0x3B);  // F1: 0, then the scan code 3Bh without waiting
  run.fake.PressKey('q');
  EXPECT_EQ(run.ToTheEnd(), 0);
  // The 0 and the scan code count as two keys with a verse each, and the q adds the third. Only
  // two of the three needed a wait.
  EXPECT_EQ(run.fake.timeReads, 3);
  EXPECT_EQ(run.fake.waitKeyCalls, 2);
  // Both verses of F1 are on the screen shown before the q was read.
  const TextScreen& shown = run.fake.shownScreens[1];
  // This heading stood in row 16 until the second verse pushed it up by eight rows.
  EXPECT_EQ(RowText(shown, 8, 10, 19), "Pattern #3");
  EXPECT_EQ(RowText(shown, 16, 10, 19), "Pattern #3");
}

TEST(Program, AScanCodeIsHandledLikeACharacterCode) {
  ScriptedRun run;
  run.fake.PressKey(0, 'q');  // a scan code of 71h acts as the q would
  EXPECT_EQ(run.ToTheEnd(), 0);
  // One verse for the 0 and one for the scan code that quits.
  EXPECT_EQ(run.fake.timeReads, 2);
  EXPECT_EQ(run.fake.waitKeyCalls, 1);
}

// A word file in which entry k is "k", but for the words of the frozen
// clock's verse line 2 (entries 119, 3, 36, 75): three of 15 characters, so
// that the line is 4 spaces + 45 + the length of entry 75's text.
std::string WideVerseLineWords(const std::string& entry75) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 124; ++k) lines.push_back(std::to_string(k));
  // Entries count from 1 and the vector from 0, hence the - 1.
  lines[119 - 1] = "ABCDEFGHIJKLMNO";
  lines[3 - 1] = "abcdefghijklmno";
  lines[36 - 1] = "PQRSTUVWXYZ0123";
  lines[75 - 1] = entry75;
  return testing::JoinLines(lines);
}

TEST(Program, AVerseLineAsWideAsTheWindowLeavesAnEmptyRow) {
  ScriptedRun run;
  run.fake.wordFile = WideVerseLineWords("75");  // 51 characters
  run.fake.PressKey(13);
  run.fake.PressBreak();
  EXPECT_EQ(run.ToTheEnd(), 255);
  const TextScreen& screen = run.fake.screen;
  EXPECT_EQ(RowText(screen, 10, 10, 35), " abcdefghijklmno 38 97;   ");
  EXPECT_EQ(RowText(screen, 11, 10, 60), " ABCDEFGHIJKLMNO abcdefghijklmno PQRSTUVWXYZ0123 75");
  // The 51st character fills column 60 and the cursor wraps to row 12 at once. The line end then
  // moves on to row 13, which leaves row 12 empty and makes this verse one row longer.
  EXPECT_EQ(RowText(screen, 12, 10, 60), std::string(51, ' '));
  EXPECT_EQ(RowText(screen, 13, 10, 35), " abcdefghijklmno 83 107   ");
}

TEST(Program, AVerseLineWiderThanTheWindowContinuesInColumn10) {
  ScriptedRun run;
  run.fake.wordFile = WideVerseLineWords("7576");  // 53 characters
  run.fake.PressKey(13);
  run.fake.PressBreak();
  EXPECT_EQ(run.ToTheEnd(), 255);
  EXPECT_EQ(RowText(run.fake.screen, 11, 10, 60),
            " ABCDEFGHIJKLMNO abcdefghijklmno PQRSTUVWXYZ0123 75");
  // The first 51 of the 53 characters fill row 11 and the last two wrap. The line end then leaves
  // row 12 as usual, so no empty row follows.
  EXPECT_EQ(RowText(run.fake.screen, 12, 10, 14), "76   ");
  EXPECT_EQ(RowText(run.fake.screen, 13, 10, 18), " abcdefgh");
}

TEST(Program, WithoutTheWordFileTheMessageShowsAndVersesAreSpaces) {
  FakePlatform fake;
  fake.time = kFixedTime;
  Versemill program(fake);
  program.StartUp();
  EXPECT_EQ(RowText(fake.screen, 18, 10, 58), "Please check to see that the file <HAIKU.DAT> is ");
  EXPECT_EQ(RowText(fake.screen, 19, 10, 47), "in the same directory as this program.");
  // Without a file each entry is a single space, so verses can still be put together.
  for (int k = 1; k <= kWordCount; ++k)
    ASSERT_EQ(std::string(program.Words().Entry(k).View()), " ");
  fake.PressKey(13);
  fake.PressKey('q');
  // Takes the steps behind StartUp by hand, which lets the message and the words be checked in
  // between.
  EXPECT_THROW(
      {
        program.MainLoop();
        program.End();
      },
      ProgramExit);
  EXPECT_EQ(fake.exitCode, 0);
  const TextScreen& afterEnter = fake.shownScreens[1];
  EXPECT_EQ(RowText(afterEnter, 9, 10, 19), "Pattern #3");
  // Each of the three entries is a space with another space before it, which makes six, and then
  // comes the semicolon of the pattern.
  EXPECT_EQ(RowText(afterEnter, 10, 10, 60), std::string(6, ' ') + ";" + std::string(44, ' '));
  EXPECT_EQ(RowText(afterEnter, 11, 10, 60), std::string(51, ' '));
  EXPECT_EQ(RowText(afterEnter, 12, 10, 60), std::string(51, ' '));
}

TEST(Program, AReadFailureEndsTheProgramAtTheFirstLineEndAfterTheFirstKey) {
  ScriptedRun run;
  // The file opens but its first read fails. The failure stays pending from the start-up on, so
  // the program still waits for one key and ends at the first line end of the verse.
  run.fake.failingRead = 1;
  run.fake.readError = 5;
  run.fake.PressKey('x');
  run.fake.PressKey('q');
  EXPECT_EQ(run.ToTheEnd(), 5);
  EXPECT_EQ(run.fake.standardOutput, "Runtime error 005 at 0001:0001.\r\n");
  EXPECT_EQ(run.fake.waitKeyCalls, 1);
  // The q was never read, as the program ended while handling the x.
  EXPECT_EQ(run.fake.ScriptedKeysLeft(), 1u);
  // The screen keeps the start screen: no message, no verse, not cleared.
  const TextScreen& start = run.fake.shownScreens[0];
  // The start screen is the copy taken at the only wait, when the failure was already pending.
  for (std::size_t i = 0; i < start.cells.size(); ++i) {
    ASSERT_EQ(run.fake.screen.cells[i].character, start.cells[i].character) << i;
    ASSERT_EQ(run.fake.screen.cells[i].attribute, start.cells[i].attribute) << i;
  }
  // Row 19 would hold the second line of the missing-file message, which belongs to a failed open
  // and not to a failed read.
  EXPECT_EQ(RowText(start, 19, 10, 20), std::string(11, ' '));
}

TEST(Program, ABreakAtTheFirstKeyEndsWith255WithoutClearing) {
  ScriptedRun run;
  run.fake.PressBreak();
  EXPECT_EQ(run.ToTheEnd(), 255);
  // The ^C was written in row 20, where the start-up leaves the cursor; the line end behind it
  // scrolled it up to row 19.
  EXPECT_EQ(RowText(run.fake.screen, 19, 10, 12), "^C ");
  EXPECT_EQ(RowText(run.fake.screen, 2, 11, 25), " THE VERSEMILL ");  // not cleared
  // The clock is read once for each verse, so 0 means that no verse was begun.
  EXPECT_EQ(run.fake.timeReads, 0);
}

}  // namespace
}  // namespace versemill
