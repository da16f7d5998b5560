#include "host/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tuneplay {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ScreenText, WritesGlyphsInUtf8AndStopsAtTheDollar) {
  ScreenText text;
  text.MoveTo(8, 30);
  EXPECT_EQ(text.Write(Bytes("\xC9\xCD\xBB A\x01$rest")), "╔═╗ A☺");
  EXPECT_EQ(text.Cursor().column, 36);
}

TEST(ScreenText, BreaksTheLineAfterColumn79AsThe80ColumnScreen) {
  ScreenText text;
  text.MoveTo(8, 0);
  const std::string row(80, 'x');
  EXPECT_EQ(text.Write(Bytes(row + row + "yz")), row + "\r\n" + row + "\r\nyz");
  EXPECT_EQ(text.Cursor().row, 10);
  EXPECT_EQ(text.Cursor().column, 2);

  ScreenText half;
  half.MoveTo(8, 0);
  const std::string first = half.Write(Bytes(std::string(40, 'a')));
  const std::string second = half.Write(Bytes(std::string(40, 'b')));
  EXPECT_EQ(first, std::string(40, 'a'));
  EXPECT_EQ(second, std::string(40, 'b') + "\r\n");
}

TEST(TerminalSequences, ClearTheScreenAndPlaceTheCursor) {
  EXPECT_EQ(AttributeSequence(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(AttributeSequence(0x1E), "\x1b[0;93;44m");
  EXPECT_EQ(BlankWindowSequence(0x07, 0, 0, 24, 79), "\x1b[0;37;40m\x1b[2J");
  EXPECT_EQ(BlankWindowSequence(0x07, 2, 5, 3, 7),
            "\x1b[0;37;40m\0337\x1b[3;6H   \x1b[4;6H   \0338");
  EXPECT_EQ(CursorSequence(8, 0), "\x1b[9;1H");
}

}  // namespace
}  // namespace tuneplay
