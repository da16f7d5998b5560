/*
 * Checks how code page 437 bytes become terminal text, with the cursor tracked across writes, and
 * pins the exact escape sequences for attributes, blanking and cursor placement.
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
  // Six bytes stand before the dollar, one column each, so the cursor goes from 30 to 36.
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
  // Two full rows move the cursor from row 8 to 10, and "yz" leaves it at column 2.
  EXPECT_EQ(text.Cursor().row, 10);
  EXPECT_EQ(text.Cursor().column, 2);

  ScreenText half;
  half.MoveTo(8, 0);
  const std::string first = half.Write(Bytes(std::string(40, 'a')));
  const std::string second = half.Write(Bytes(std::string(40, 'b')));
  EXPECT_EQ(first, std::string(40, 'a'));
  // The break comes with the 80th character, not before an 81st, even when two writes share the
  // row.
  EXPECT_EQ(second, std::string(40, 'b') + "\r\n");
}

TEST(TerminalSequences, ClearTheScreenAndPlaceTheCursor) {
  EXPECT_EQ(AttributeSequence(0x07), "\x1b[0;37;40m");
  // 0x1E is background 1, blue (44), and foreground 14, bright yellow (93).
  EXPECT_EQ(AttributeSequence(0x1E), "\x1b[0;93;44m");
  EXPECT_EQ(BlankWindowSequence(0x07, 0, 0, 24, 79), "\x1b[0;37;40m\x1b[2J");
  // Rows and columns count from 0 here but from 1 in the sequence. An octal escape ends after
  // three digits, so \0337 is ESC 7, which saves the cursor that ESC 8 restores.
  EXPECT_EQ(BlankWindowSequence(0x07, 2, 5, 3, 7),
            "\x1b[0;37;40m\0337\x1b[3;6H   \x1b[4;6H   \0338");
  EXPECT_EQ(CursorSequence(8, 0), "\x1b[9;1H");
}

}  // namespace
}  // namespace tuneplay
