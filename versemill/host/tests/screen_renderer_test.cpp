/*
 * Checks the bytes ScreenRenderer sends in two ways. Some tests compare them exactly, to keep
 * updates short; others feed them to a TerminalModel and let ExpectShows compare its grid with the
 * TextScreen that was rendered. A renderer builds on what it sent before, so the model must get
 * the output of the renders in order from the first one.
 */
#include "host/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/cp437.h"
#include "terminal_model.h"

namespace versemill::host {
namespace {

using testing::TerminalModel;

// The attribute the model's rendition stands for (the inverse of the SGR
// mapping, checked on its own in colours_test).
std::uint8_t AttributeOf(const TerminalModel::Rendition& r, ColourMode mode) {
  // Turns a model colour back into a PC colour number. Blue is 1 on the PC but 4 in ANSI, so ANSI
  // index 12 (bright blue) matches on 12 & 7 = 4 and comes back as 1 | 8 = 9. A default colour
  // gives -1, because a painted cell must have had its colours set explicitly.
  auto pc = [&](const TerminalModel::Colour& colour) -> int {
    if (colour.kind == TerminalModel::Colour::kRgb) {
      for (int i = 0; i < 16; ++i)
        if (kVgaPalette[i] == colour.value) return i;
      return -1;
    }
    if (colour.kind == TerminalModel::Colour::kDefault) return -1;
    for (int i = 0; i < 8; ++i)
      if (kPcToAnsi[i] == (colour.value & 7)) return i | static_cast<int>(colour.value & 8);
    return -1;
  };
  int foreground = pc(r.foreground);
  const int background = pc(r.background);
  // With eight colours the bright half of the foregrounds is carried by bold, which has to be
  // folded back into bit 3.
  if (mode == ColourMode::kAnsi8 && r.bold) foreground |= 8;
  if (foreground < 0 || background < 0) return 0xFF;  // never a real attribute with blink off
  return static_cast<std::uint8_t>(foreground | (background << 4) | (r.blink ? 0x80 : 0));
}

// Compares the whole grid and the cursor. An ASSERT here returns from this helper and not from the
// test, so a loop that should stop at the first mismatch has to check for a fatal failure itself.
void ExpectShows(const TerminalModel& model, const TextScreen& screen, ColourMode mode,
                 GlyphMode glyphs) {
  // Errors and scrolls come first, since they would explain the cell differences found below.
  ASSERT_TRUE(model.errors().empty()) << model.errors().front();
  ASSERT_EQ(model.scrolls(), 0);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& want = screen.At(column, row);
      const TerminalModel::Cell& got = model.At(column, row);
      const char32_t glyph = glyphs == GlyphMode::kUtf8
                                 ? cp437::ToCodePoint(want.character)
                                 : static_cast<char32_t>(cp437::ToAscii(want.character));
      ASSERT_EQ(got.glyph, glyph) << "column " << column << " row " << row;
      ASSERT_EQ(AttributeOf(got.rendition, mode), want.attribute)
          << "column " << column << " row " << row;
    }
  }
  EXPECT_EQ(model.cursorColumn(), screen.cursorColumn);
  EXPECT_EQ(model.cursorRow(), screen.cursorRow);
  EXPECT_TRUE(model.cursorVisible());
}

TextScreen BlankScreen(std::uint8_t attribute = 0x07) {
  TextScreen screen;
  for (Cell& cell : screen.cells) cell = Cell{' ', attribute};
  return screen;
}

TEST(HostScreenRenderer, FirstRenderClearsAndPaintsEveryCell) {
  ScreenRenderer renderer(ColourMode::kTrueColour, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen();
  screen.At(11, 2) = Cell{'T', 0x70};
  screen.cursorColumn = 10;
  screen.cursorRow = 20;
  std::string out;
  renderer.Render(screen, out);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "hidden cursor, clear, home";
  TerminalModel model;
  model.Feed(out);
  ExpectShows(model, screen, ColourMode::kTrueColour, GlyphMode::kUtf8);
}

TEST(HostScreenRenderer, EveryCodeShowsItsCodePage437Glyph) {
  for (ColourMode mode : {ColourMode::kTrueColour, ColourMode::kAnsi16, ColourMode::kAnsi8}) {
    for (GlyphMode glyphs : {GlyphMode::kUtf8, GlyphMode::kAscii}) {
      ScreenRenderer renderer(mode, glyphs);
      TextScreen screen = BlankScreen();
      // Steps of 7 spread the codes over the grid, the last at index 255 * 7 = 1785 of 2000, with
      // plain cells between them. The attribute runs down from 255 as the code runs up, so the 256
      // attributes are covered too, blinking ones included.
      for (int code = 0; code < 256; ++code)
        screen.cells[static_cast<std::size_t>(code * 7)] =
            Cell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(255 - code)};
      std::string out;
      renderer.Render(screen, out);
      TerminalModel model;
      model.Feed(out);
      ExpectShows(model, screen, mode, glyphs);
    }
  }
}

TEST(HostScreenRenderer, NothingChangedSendsNothing) {
  ScreenRenderer renderer(ColourMode::kAnsi16, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen();
  std::string out;
  renderer.Render(screen, out);
  out.clear();
  // The second render of the same screen must not even hide and show the cursor.
  renderer.Render(screen, out);
  EXPECT_EQ(out, "");
}

TEST(HostScreenRenderer, OneChangedCellTakesAFewBytes) {
  ScreenRenderer renderer(ColourMode::kTrueColour, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen(0x70);
  screen.cursorColumn = 10;
  screen.cursorRow = 20;
  std::string all;
  renderer.Render(screen, all);
  screen.At(40, 12) = Cell{0x01, 0x70};  // a smiley, in the attribute last drawn
  std::string out;
  renderer.Render(screen, out);
  // Hide, move, the glyph (3 bytes), move back, show.
  EXPECT_EQ(out, "\x1b[?25l\x1b[12;40H\xe2\x98\xba\x1b[20;10H\x1b[?25h");
  TerminalModel model;
  model.Feed(all + out);
  ExpectShows(model, screen, ColourMode::kTrueColour, GlyphMode::kUtf8);
}

TEST(HostScreenRenderer, CursorMoveAloneIsJustTheMove) {
  ScreenRenderer renderer(ColourMode::kAnsi16, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen();
  std::string out;
  renderer.Render(screen, out);
  out.clear();
  screen.cursorColumn = 1;
  screen.cursorRow = 2;
  renderer.Render(screen, out);
  // Column 1 of the next row is reached with two bytes, where an absolute move would take six. A
  // lone move is not wrapped in hiding and showing the cursor.
  EXPECT_EQ(out, "\r\n");
  out.clear();
  screen.cursorColumn = 5;
  screen.cursorRow = 9;
  renderer.Render(screen, out);
  EXPECT_EQ(out, "\x1b[9;5H");
}

TEST(HostScreenRenderer, ShortGapsAreRewrittenOrSkipped) {
  ScreenRenderer renderer(ColourMode::kAnsi16, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen();
  std::string out;
  renderer.Render(screen, out);
  screen.At(10, 5) = Cell{'a', 0x07};
  screen.At(12, 5) = Cell{'b', 0x07};  // one unchanged space between: rewritten
  screen.At(30, 5) = Cell{'c', 0x07};  // far: a forward move
  screen.cursorColumn = 31;
  screen.cursorRow = 5;
  std::string update;
  renderer.Render(screen, update);
  // After b at column 12 the cursor stands at 13, and 30 - 13 = 17 columns forward reach c.
  // Drawing c leaves it at 31, where the screen wants it, so no closing move is sent.
  EXPECT_EQ(update, "\x1b[?25l\x1b[5;10Ha b\x1b[17Cc\x1b[?25h");
  TerminalModel model;
  model.Feed(out + update);
  ExpectShows(model, screen, ColourMode::kAnsi16, GlyphMode::kUtf8);
}

TEST(HostScreenRenderer, TheLastCellDoesNotScroll) {
  ScreenRenderer renderer(ColourMode::kAnsi8, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen();
  std::string out;
  renderer.Render(screen, out);
  // A glyph in column 80 leaves the terminal waiting to wrap. The renderer has to move before it
  // writes column 1 of row 25, or the model records an error; after the bottom right cell a wrap
  // would scroll the screen.
  screen.At(80, 25) = Cell{0xDB, 0x1E};
  screen.At(80, 24) = Cell{'x', 0x07};
  screen.At(1, 25) = Cell{'y', 0x07};
  renderer.Render(screen, out);
  TerminalModel model;
  model.Feed(out);
  ExpectShows(model, screen, ColourMode::kAnsi8, GlyphMode::kUtf8);
}

TEST(HostScreenRenderer, RandomChangesRoundTrip) {
  std::mt19937 random(20261222);
  for (ColourMode mode : {ColourMode::kTrueColour, ColourMode::kAnsi16, ColourMode::kAnsi8}) {
    // Renderer, screen and model live through the 200 rounds of a mode, so a mistake left by one
    // update is still there for later comparisons to catch.
    ScreenRenderer renderer(mode, GlyphMode::kUtf8);
    TextScreen screen = BlankScreen();
    TerminalModel model;
    for (int round = 0; round < 200; ++round) {
      const int changes = static_cast<int>(random() % 60);
      for (int i = 0; i < changes; ++i) {
        Cell& cell = screen.cells[random() % screen.cells.size()];
        cell.character = static_cast<std::uint8_t>(random());
        // Mostly the program's two attributes, sometimes any.
        const unsigned pick = random() % 4;
        cell.attribute = pick == 0 ? 0x07 : pick == 1 ? 0x70 : static_cast<std::uint8_t>(random());
      }
      if (round % 10 == 0) {
        // A run of cells, as a verse line writes them.
        const int row = 1 + static_cast<int>(random() % kRows);
        for (int column = 10; column <= 60; ++column)
          screen.At(column, row) = Cell{static_cast<std::uint8_t>('a' + column % 26), 0x70};
      }
      screen.cursorColumn = static_cast<std::uint8_t>(1 + random() % kColumns);
      screen.cursorRow = static_cast<std::uint8_t>(1 + random() % kRows);
      if (round == 100) renderer.Invalidate();
      std::string out;
      renderer.Render(screen, out);
      model.Feed(out);
      ExpectShows(model, screen, mode, GlyphMode::kUtf8);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(HostScreenRenderer, AfterForgetCursorTheNextMoveIsAbsolute) {
  ScreenRenderer renderer(ColourMode::kAnsi16, GlyphMode::kUtf8);
  TextScreen screen = BlankScreen();
  std::string out;
  renderer.Render(screen, out);
  renderer.ForgetCursor();
  screen.At(2, 1) = Cell{'z', 0x07};
  std::string update;
  renderer.Render(screen, update);
  // The colours are sent again although 0x07 was the last attribute drawn. z leaves the cursor at
  // column 3 of row 1, so a bare carriage return brings it back to column 1.
  EXPECT_EQ(update, "\x1b[?25l\x1b[1;2H\x1b[0;37;40mz\r\x1b[?25h");
}

}  // namespace
}  // namespace versemill::host
