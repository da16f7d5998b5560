/*
 * These tests check the two steps from picture to terminal: PlaceTerminalView picks which part of
 * the 320-pixel-wide picture is shown and where on the screen, and CellsFromFrame fills that view
 * with pairs of colours. Placement is checked by a table of exact results and by a sweep of sizes
 * that tests only the rules. The cell tests work out each expected colour directly from the frame
 * and the view, once with two pixels to a cell and once with one.
 */
#include "terminal_view.h"

#include <gtest/gtest.h>

#include <array>

#include "core/palette.h"
#include "terminal_cells.h"

namespace cellwave {
namespace {

struct ViewCase {
  int columns;
  int rows;
  // In order: the first picture column and row shown, the columns and rows shown, then the screen
  // column and row where they start. Picture rows here are cell rows, two pixels high.
  TerminalView expected;
};

class PlaceTerminalViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PlaceTerminalViewTest, CentresThePictureOnTheField) {
  EXPECT_EQ(PlaceTerminalView(GetParam().columns, GetParam().rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaceTerminalViewTest,
    ::testing::Values(
        ViewCase{320, 100, {0, 0, 320, 100, 0, 0}},    // the whole picture, exactly
        ViewCase{400, 120, {0, 0, 320, 100, 40, 10}},  // the whole picture, centred
        ViewCase{200, 60, {60, 20, 200, 60, 0, 0}},    // the field and black around it
        ViewCase{160, 50, {80, 25, 160, 50, 0, 0}},    // the field, exactly
        ViewCase{161, 51, {79, 24, 161, 51, 0, 0}},    // odd sizes: one more to the left
        ViewCase{80, 24, {120, 38, 80, 24, 0, 0}},     // smaller than the field: its middle
        ViewCase{330, 40, {0, 30, 320, 40, 5, 0}},     // wide and low
        ViewCase{0, 0, {160, 50, 0, 0, 0, 0}}));       // nothing to show

TEST(PlaceTerminalViewTest, ShowsTheWholeFieldWheneverItFits) {
  const int fieldColumns = 160;
  const int fieldRows = 50;
  const int fieldColumn = kFieldLeft;
  // The field's top is in pixels, and a cell row covers two of them.
  const int fieldRow = kFieldTop / 2;
  // Steps of 7 and 3 mix odd and even sizes, and the ranges run past 320 by 100, so both cropped
  // pictures and ones with black margins come up.
  for (int columns = fieldColumns; columns <= 400; columns += 7) {
    for (int rows = fieldRows; rows <= 130; rows += 3) {
      const TerminalView view = PlaceTerminalView(columns, rows);
      EXPECT_LE(view.pictureColumn, fieldColumn);
      EXPECT_LE(view.pictureRow, fieldRow);
      EXPECT_GE(view.pictureColumn + view.columns, fieldColumn + fieldColumns);
      EXPECT_GE(view.pictureRow + view.rows, fieldRow + fieldRows);
      EXPECT_LE(view.screenColumn + view.columns, columns);
      EXPECT_LE(view.screenRow + view.rows, rows);
      // Centred to within one cell either way.
      const int left = view.screenColumn + fieldColumn - view.pictureColumn;
      // At 161 columns the view starts at picture column 79 and the field at 80, so left is 1 and
      // right is 161 - 161 = 0: the most they may differ.
      const int right = columns - (left + fieldColumns);
      EXPECT_LE(std::abs(left - right), 1) << columns << " x " << rows;
      const int top = view.screenRow + fieldRow - view.pictureRow;
      const int bottom = rows - (top + fieldRows);
      EXPECT_LE(std::abs(top - bottom), 1) << columns << " x " << rows;
    }
  }
}

TEST(CellsFromFrameTest, PairsEachPixelWithTheOneBelow) {
  std::array<std::uint8_t, kFrameBytes> frame{};
  // Neighbours differ by 7 and a pixel from the one below by 2241, which is 193 modulo 256, so
  // being a row or column out shows up as a wrong colour.
  for (int i = 0; i < kFrameBytes; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  TerminalPalette palette{};
  // Every index gets a colour of its own that is never the index itself, so a skipped palette
  // lookup is caught too.
  for (int i = 0; i < 256; ++i) palette[i] = 0x010000u * static_cast<std::uint32_t>(i) + 5;
  const TerminalView view = PlaceTerminalView(200, 60);
  std::vector<CellColours> cells(view.columns * view.rows);
  CellsFromFrame(frame, palette, view, cells);
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < view.columns; ++column) {
      const int x = view.pictureColumn + column;
      const int y = 2 * (view.pictureRow + row);
      const CellColours expected{palette[frame[y * 320 + x]], palette[frame[(y + 1) * 320 + x]]};
      ASSERT_EQ(cells[row * view.columns + column], expected) << row << ", " << column;
    }
  }
}

TEST(CellsFromFrameTest, OnePixelACellWithoutHalfBlocks) {
  std::array<std::uint8_t, kFrameBytes> frame{};
  for (int i = 0; i < kFrameBytes; ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  TerminalPalette palette{};
  for (int i = 0; i < 256; ++i) palette[i] = 0x010000u * static_cast<std::uint32_t>(i) + 5;
  const TerminalView view = PlaceTerminalView(200, 120, 1);
  // With one pixel to a cell the picture is 200 rows high, so 120 rows start at (200 - 120) / 2 =
  // 40.
  EXPECT_EQ(view, (TerminalView{60, 40, 200, 120, 0, 0, 1}));
  std::vector<CellColours> cells(view.columns * view.rows);
  CellsFromFrame(frame, palette, view, cells);
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < view.columns; ++column) {
      const std::uint32_t pixel =
          palette[frame[(view.pictureRow + row) * 320 + view.pictureColumn + column]];
      // Both halves hold the same pixel, which lets the encoder draw the cell as a blank on its
      // background.
      ASSERT_EQ(cells[row * view.columns + column], (CellColours{pixel, pixel}))
          << row << ", " << column;
    }
  }
}

}  // namespace
}  // namespace cellwave
