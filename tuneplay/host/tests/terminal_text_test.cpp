/*
 * Checks how bytes meant for a PC text screen of 80 columns and 25 rows become terminal output.
 * ScreenText turns code page 437 bytes into text and follows the cursor across calls, so the tests
 * place it with MoveTo, compare what Write returns and then read Cursor. The free functions that
 * build escape sequences are compared with literal strings.
 */
#include "host/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"

namespace tuneplay {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ScreenText, WritesGlyphsInUtf8AndStopsAtTheDollar) {
  ScreenText text;
  text.MoveTo(8, 30);
  // The column counts glyphs, not UTF-8 bytes: six of them take it from 30 to 36. The dollar is
  // neither written nor counted.
  EXPECT_EQ(text.Write(Bytes("\xC9\xCD\xBB A\x01$rest")), "╔═╗ A☺");
  EXPECT_EQ(text.Cursor().column, 36);
}

TEST(ScreenText, WithoutUtf8WritesTheAsciiStandIns) {
  ScreenText text(false);
  text.MoveTo(8, 30);
  const std::string bytes = "\xC9\xCD\xBB A\x01\x82$rest";
  std::string expected;
  for (const char c : bytes.substr(0, bytes.find('$')))
    expected += cp437::ToAscii(static_cast<std::uint8_t>(c));
  const std::string written = text.Write(Bytes(bytes));
  EXPECT_EQ(written, expected);
  for (const char c : written) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  EXPECT_EQ(text.Cursor().column, 37);
}

TEST(ScreenText, BreaksTheLineAfterColumn79AsThe80ColumnScreen) {
  ScreenText text;
  text.MoveTo(8, 0);
  const std::string row(80, 'x');
  EXPECT_EQ(text.Write(Bytes(row + row + "yz")), row + "\r\n" + row + "\r\nyz");
  EXPECT_EQ(text.Cursor().row, 10);
  EXPECT_EQ(text.Cursor().column, 2);

  // The break is sent as soon as column 79 is filled, by the write that fills it, not held back
  // for the next character.
  ScreenText half;
  half.MoveTo(8, 0);
  const std::string first = half.Write(Bytes(std::string(40, 'a')));
  const std::string second = half.Write(Bytes(std::string(40, 'b')));
  EXPECT_EQ(first, std::string(40, 'a'));
  EXPECT_EQ(second, std::string(40, 'b') + "\r\n");
}

TEST(ScreenText, ControlBytesActAsOnThePcConsole) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string terminal;
    int row, column;
  };
  // Rows and columns are those after the write. LF goes out as ESC D, which moves down and keeps
  // the column, so "ab", LF, "cd" ends in column 4. A tab becomes spaces: five from column 3 to 8,
  // and eight from column 8 to 16.
  const Case cases[] = {
      {"CR to column 0", "ab\rc", "ab\rc", 8, 1},
      {"LF down a row, same column", "ab\ncd",
       "ab\x1b"
       "Dcd",
       9, 4},
      {"CR LF", "ab\r\ncd",
       "ab\r\x1b"
       "Dcd",
       9, 2},
      {"BS back one", "ab\bc", "ab\bc", 8, 2},
      {"BS stops at column 0", "\b\bx", "\b\bx", 8, 1},
      {"BEL rings, the cursor stays", "a\ab", "a\ab", 8, 2},
      {"TAB to the next multiple of 8", "abc\td", "abc     d", 8, 9},
      {"TAB at a stop goes a whole stop", "abcdefgh\tx", "abcdefgh        x", 8, 17},
      {"other control bytes are glyphs", std::string("\x1b\x00\x0c", 3), "← ♀", 8, 3},
  };
  for (const Case& c : cases) {
    ScreenText text;
    text.MoveTo(8, 0);
    EXPECT_EQ(text.Write(Bytes(c.bytes)), c.terminal) << c.name;
    EXPECT_EQ(text.Cursor().row, c.row) << c.name;
    EXPECT_EQ(text.Cursor().column, c.column) << c.name;
  }
}

TEST(ScreenText, LineFeedAndWrapOnTheLastRowScrollThe25Rows) {
  ScreenText text;
  text.MoveTo(24, 3);
  EXPECT_EQ(text.Write(Bytes("a\nb")), std::string("a").append(ScrollSequence(4)).append("b"));
  EXPECT_EQ(text.Cursor().row, 24);
  EXPECT_EQ(text.Cursor().column, 5);
  // Setting or lifting a scrolling region homes the cursor. It is therefore saved and restored
  // around the first, so that ESC D scrolls from the last row, and placed again after the second:
  // row 24, column 4 is 25;5 counted from 1.
  EXPECT_EQ(ScrollSequence(4),
            "\0337\x1b[1;25r\0338\x1b"
            "D\x1b[r\x1b[25;5H");

  ScreenText wrap;
  wrap.MoveTo(24, 79);
  EXPECT_EQ(wrap.Write(Bytes("xy")), std::string("x").append(ScrollSequence(0)).append("y"));
  EXPECT_EQ(wrap.Cursor().row, 24);
  EXPECT_EQ(wrap.Cursor().column, 1);
}

TEST(TerminalSequences, ClearTheScreenAndPlaceTheCursor) {
  EXPECT_EQ(AttributeSequence(0x07), "\x1b[0;37;40m");
  // The high digit is the background and the low one the foreground. PC colours have red and blue
  // the other way round from ANSI: blue 1 becomes 44, and bright yellow 14, 8 + 6, becomes 93.
  EXPECT_EQ(AttributeSequence(0x1E), "\x1b[0;93;44m");
  EXPECT_EQ(BlankWindowSequence(0x07, 0, 0, 24, 79), "\x1b[0;37;40m\x1b[2J");
  // Both corners are included: columns 5 to 7 take three spaces on each of rows 2 and 3, and the
  // cursor goes back to where it was.
  EXPECT_EQ(BlankWindowSequence(0x07, 2, 5, 3, 7),
            "\x1b[0;37;40m\0337\x1b[3;6H   \x1b[4;6H   \0338");
  EXPECT_EQ(CursorSequence(8, 0), "\x1b[9;1H");
}

}  // namespace
}  // namespace tuneplay
