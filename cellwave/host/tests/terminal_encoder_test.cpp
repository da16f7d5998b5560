#include "terminal_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "core/cell_area.h"
#include "core/frame_pixels.h"
#include "core/palette.h"
#include "terminal_cells.h"
#include "terminal_model.h"
#include "terminal_view.h"
#include "testing/program_palette.h"

namespace cellwave {
namespace {

using testing::ProgramPalette;
using testing::TerminalModel;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// Frames of a real run: the automaton a few dozen generations in, when waves
// cover much of the field and nearly every cell changes from one to the next.
class AutomatonRun {
 public:
  AutomatonRun() {
    automaton_.InitRandom(89);
    automaton_.PlaceSeeds();
    for (int i = 0; i < 60; ++i) automaton_.StepGeneration();
  }
  const std::array<std::uint8_t, kFrameBytes>& Next() {
    automaton_.StepGeneration();
    ShowFrame(automaton_.Shown(), frame_);
    return frame_;
  }

 private:
  Automaton automaton_;
  std::array<std::uint8_t, kFrameBytes> frame_{};
};

// A terminal of a given size showing the run through the encoder, as the
// terminal host does, with a model terminal reading what is sent.
class Screen {
 public:
  Screen(int columns, int rows, ColourDepth depth)
      : columns_(columns),
        rows_(rows),
        depth_(depth),
        palette_(ProgramPalette(depth)),
        view_(PlaceTerminalView(columns, rows)),
        shown_(view_.columns * view_.rows, kUnknownCell),
        next_(shown_.size()),
        model_(columns, rows, depth) {
    EncodeClear(Black(), depth, pen_, out_);
  }

  std::uint32_t Black() const { return TerminalColour(0, depth_); }

  struct Sent {
    std::size_t bytes;
    std::size_t changedCells;
  };

  // Sends a frame; tells how many bytes it took and how many cells changed.
  Sent Send(std::span<const std::uint8_t, kFrameBytes> frame) {
    CellsFromFrame(frame, palette_, view_, next_);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < next_.size(); ++i) changed += next_[i] != shown_[i];
    EncodeFrameChanges(shown_, next_, view_, columns_, depth_, pen_, out_);
    shown_.swap(next_);
    const Sent sent{out_.size(), changed};
    std::size_t bad = 0;
    EXPECT_TRUE(model_.Feed(out_, &bad)) << "not understood at byte " << bad;
    EXPECT_EQ(model_.OpenUpdates(), 0);
    out_.clear();
    return sent;
  }

  // Every cell of the terminal shows what it should: the view's cells in
  // their place, black around them.
  void ExpectShows(std::span<const std::uint8_t, kFrameBytes> frame) const {
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        std::uint32_t top = Black();
        std::uint32_t bottom = Black();
        const int c = column - view_.screenColumn;
        const int r = row - view_.screenRow;
        if (c >= 0 && c < view_.columns && r >= 0 && r < view_.rows) {
          const int x = view_.pictureColumn + c;
          const int y = 2 * (view_.pictureRow + r);
          top = palette_[frame[y * kScreenWidth + x]];
          bottom = palette_[frame[(y + 1) * kScreenWidth + x]];
        }
        ASSERT_EQ(model_.Top(row, column), top) << "row " << row << " column " << column;
        ASSERT_EQ(model_.Bottom(row, column), bottom) << "row " << row << " column " << column;
      }
    }
  }

  int ViewCells() const { return view_.columns * view_.rows; }

 private:
  int columns_;
  int rows_;
  ColourDepth depth_;
  TerminalPalette palette_;
  TerminalView view_;
  std::vector<CellColours> shown_;
  std::vector<CellColours> next_;
  TerminalPen pen_;
  std::string out_;
  TerminalModel model_;
};

class EncodeFrameTest
    : public ::testing::TestWithParam<std::tuple<std::pair<int, int>, ColourDepth>> {
 protected:
  Screen MakeScreen() const {
    const auto [size, depth] = GetParam();
    return Screen(size.first, size.second, depth);
  }
};

TEST_P(EncodeFrameTest, TheTerminalShowsEachFrameWhole) {
  Screen screen = MakeScreen();
  AutomatonRun run;
  for (int frame = 0; frame < 4; ++frame) {
    const auto& pixels = run.Next();
    screen.Send(pixels);
    screen.ExpectShows(pixels);
  }
}

TEST_P(EncodeFrameTest, AFrameAlreadyShownCostsNothing) {
  Screen screen = MakeScreen();
  AutomatonRun run;
  const auto& pixels = run.Next();
  screen.Send(pixels);
  EXPECT_EQ(screen.Send(pixels).bytes, 0u);
}

// Unchanged cells cost nothing, and changed ones well under a glyph with
// both colours in full each (3 + 38 bytes a cell in RGB, 3 + 20 in 256
// colours, 3 + 9 in the basic ones), as neighbours share colours and the half block can be turned
// to keep the pen's.
TEST_P(EncodeFrameTest, KeepsAFramesBytesFew) {
  Screen screen = MakeScreen();
  AutomatonRun run;
  const auto [size, depth] = GetParam();
  const std::size_t fullCellBytes = depth == ColourDepth::kTrueColour ? 41
                                    : depth == ColourDepth::k256      ? 23
                                                                      : 12;
  std::size_t bytes = 0;
  std::size_t changedCells = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const Screen::Sent sent = screen.Send(run.Next());
    bytes += sent.bytes;
    changedCells += sent.changedCells;
  }
  EXPECT_GT(changedCells, 0u);
  EXPECT_LT(bytes, changedCells * fullCellBytes * 7 / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EncodeFrameTest,
    ::testing::Combine(::testing::Values(std::pair{200, 60},   // the field and black around it
                                         std::pair{160, 50},   // just the field
                                         std::pair{330, 104},  // the whole picture, centred
                                         std::pair{90, 30}),   // the middle of the field
                       ::testing::Values(ColourDepth::kTrueColour, ColourDepth::k256,
                                         ColourDepth::k16, ColourDepth::k8)));

// The small cases below run on a 10-column terminal with a 4 x 2 view at
// row 1, column 2, all black to start with.
class EncodeCellsTest : public ::testing::Test {
 protected:
  static constexpr TerminalView kView{0, 0, 4, 2, 2, 1};
  static constexpr int kColumns = 10;

  std::string Encode(std::vector<CellColours> next, ColourDepth depth = ColourDepth::kTrueColour) {
    std::string out;
    EncodeFrameChanges(shown_, next, kView, kColumns, depth, pen_, out);
    return out;
  }

  std::vector<CellColours> shown_ = std::vector<CellColours>(8, CellColours{0, 0});
  TerminalPen pen_{-1, -1, kUnknownColour, 0};
};

TEST_F(EncodeCellsTest, OneChangedCellIsOneMoveOneColourOneGlyph) {
  std::vector<CellColours> next = shown_;
  next[6] = {kRed, 0};
  EXPECT_EQ(Encode(next), "\x1b[?2026h\x1b[3;5H\x1b[38;2;255;0;0m\u2580\x1b[?2026l");
  EXPECT_EQ(pen_.row, 2);
  EXPECT_EQ(pen_.column, 5);
  EXPECT_EQ(pen_.foreground, kRed);
  EXPECT_EQ(pen_.background, 0u);
}

TEST_F(EncodeCellsTest, ColoursAreSentOnlyWhenTheyChange) {
  std::vector<CellColours> next = shown_;
  for (int i = 0; i < 4; ++i) next[i] = {kRed, kBlue};
  EXPECT_EQ(Encode(next),
            "\x1b[?2026h\x1b[2;3H\x1b[38;2;255;0;0;48;2;0;0;255m"
            "\u2580\u2580\u2580\u2580\x1b[?2026l");
}

TEST_F(EncodeCellsTest, UnchangedCellsAreSkippedByMovingTheCursorOn) {
  std::vector<CellColours> next = shown_;
  next[0] = {kRed, 0};
  next[3] = {kRed, 0};
  next[5] = {kRed, 0};
  EXPECT_EQ(Encode(next),
            "\x1b[?2026h\x1b[2;3H\x1b[38;2;255;0;0m\u2580\x1b[2C\u2580"
            "\x1b[3;4H\u2580\x1b[?2026l");
}

TEST_F(EncodeCellsTest, TurnsTheHalfBlockToKeepThePensColours) {
  pen_.foreground = kRed;
  pen_.background = kBlue;
  std::vector<CellColours> next = {{kBlue, kRed}, {kRed, kRed}, {kBlue, kBlue}, {kRed, kBlue},
                                   {0, 0},        {0, 0},       {0, 0},         {0, 0}};
  EXPECT_EQ(Encode(next),
            "\x1b[?2026h\x1b[2;3H\u2584\x1b[48;2;255;0;0m \x1b[48;2;0;0;255m \u2580\x1b[?2026l");
}

// Fonts draw the full block with seams between cells; a blank on its
// background has none.
TEST_F(EncodeCellsTest, AUniformCellIsABlankEvenInThePensForeground) {
  pen_.foreground = kRed;
  std::vector<CellColours> next = shown_;
  next[0] = {kRed, kRed};
  EXPECT_EQ(Encode(next), "\x1b[?2026h\x1b[2;3H\x1b[48;2;255;0;0m \x1b[?2026l");
}

TEST(EncodeFrameChangesTest, AFrameOfARunHasNoFullBlock) {
  const TerminalView view = PlaceTerminalView(200, 60);
  const TerminalPalette palette = ProgramPalette(ColourDepth::k256);
  std::vector<CellColours> shown(view.columns * view.rows, kUnknownCell);
  std::vector<CellColours> next(shown.size());
  AutomatonRun run;
  TerminalPen pen;
  for (int frame = 0; frame < 3; ++frame) {
    CellsFromFrame(run.Next(), palette, view, next);
    std::string out;
    EncodeFrameChanges(shown, next, view, 200, ColourDepth::k256, pen, out);
    EXPECT_EQ(out.find("\u2588"), std::string::npos);
    shown.swap(next);
  }
}

// One pixel a cell (no UTF-8): nothing but blanks on their colours.
TEST(EncodeFrameChangesTest, OnePixelACellIsAllBlanks) {
  const TerminalView view = PlaceTerminalView(200, 120, 1);
  const TerminalPalette palette = ProgramPalette(ColourDepth::k256);
  std::vector<CellColours> shown(view.columns * view.rows, kUnknownCell);
  std::vector<CellColours> next(shown.size());
  AutomatonRun run;
  CellsFromFrame(run.Next(), palette, view, next);
  TerminalPen pen;
  std::string out;
  EncodeFrameChanges(shown, next, view, 200, ColourDepth::k256, pen, out);
  for (const char c : out) ASSERT_TRUE(c == 0x1b || (c >= 0x20 && c < 0x7f)) << int(c);
  EXPECT_EQ(pen.foreground, kUnknownColour) << "a foreground colour was sent";
}

TEST(WholeUnitEndTest, NeverInsideACharacterOrSequence) {
  const std::string out = "\x1b[2;3Hab\u2580\x1b[38;5;196m \x1b[?2026l";
  struct Case {
    std::size_t cut;
    std::size_t end;
  };
  const std::size_t glyph = out.find("\u2580");
  const std::size_t colour = out.find("\x1b[38");
  const std::size_t last = out.find("\x1b[?");
  const Case cases[] = {
      {0, 0},                     // nothing sent: nothing to finish
      {1, 6},                     // inside the cursor move: to its end
      {5, 6},                     // at its final byte
      {6, 6},                     // just after it
      {7, 7},                     // between two letters
      {glyph + 1, glyph + 3},     // inside the half block
      {glyph + 3, glyph + 3},     // after it
      {colour + 4, colour + 11},  // inside the colour
      {last + 2, out.size()},     // inside the last sequence
      {out.size(), out.size()},   // all of it
  };
  for (const Case& c : cases) EXPECT_EQ(WholeUnitEnd(out, c.cut), c.end) << "cut at " << c.cut;
}

TEST_F(EncodeCellsTest, ABlankNeedsOnlyTheBackground) {
  std::vector<CellColours> next = shown_;
  next[0] = {kBlue, kBlue};
  EXPECT_EQ(Encode(next), "\x1b[?2026h\x1b[2;3H\x1b[48;2;0;0;255m \x1b[?2026l");
}

TEST_F(EncodeCellsTest, SendsIndexesInTheTwoHundredFiftySixColours) {
  std::vector<CellColours> next = shown_;
  next[0] = {196, 21};
  EXPECT_EQ(Encode(next, ColourDepth::k256),
            "\x1b[?2026h\x1b[2;3H\x1b[38;5;196;48;5;21m\u2580\x1b[?2026l");
}

// After a terminal's last column the cursor may wrap or wait to, so the
// next cell is placed afresh rather than counted on.
TEST(EncodeFrameChangesTest, PlacesTheCursorAgainAfterTheLastColumn) {
  const TerminalView view{0, 0, 4, 2, 0, 0};
  std::vector<CellColours> shown(8, CellColours{0, 0});
  std::vector<CellColours> next = shown;
  next[3] = {kRed, 0};
  next[4] = {kRed, 0};
  TerminalPen pen{-1, -1, kUnknownColour, 0};
  std::string out;
  EncodeFrameChanges(shown, next, view, 4, ColourDepth::kTrueColour, pen, out);
  EXPECT_EQ(out, "\x1b[?2026h\x1b[1;4H\x1b[38;2;255;0;0m\u2580\x1b[2H\u2580\x1b[?2026l");
  EXPECT_EQ(pen.column, 1);
}

TEST(EncodeClearTest, ResetsTheColoursAndClearsToBlack) {
  TerminalPen pen{3, 4, kRed, kBlue};
  std::string out;
  EncodeClear(0, ColourDepth::kTrueColour, pen, out);
  EXPECT_EQ(out, "\x1b[0;48;2;0;0;0m\x1b[2J");
  EXPECT_EQ(pen.foreground, kUnknownColour);
  EXPECT_EQ(pen.background, 0u);
  out.clear();
  EncodeClear(16, ColourDepth::k256, pen, out);
  EXPECT_EQ(out, "\x1b[0;48;5;16m\x1b[2J");
}

}  // namespace
}  // namespace cellwave
