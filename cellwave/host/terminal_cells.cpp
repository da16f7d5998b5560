/*
 * Turns frame indexes into terminal colours in two steps: the palette is converted once, then each
 * cell needs only two lookups.
 */
#include "terminal_cells.h"

#include <cstddef>

namespace cellwave {

TerminalPalette ToTerminalPalette(const RgbPalette& palette, ColourDepth depth) {
  TerminalPalette colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = TerminalColour(palette[i], depth);
  return colours;
}

void CellsFromFrame(std::span<const std::uint8_t, kFrameBytes> frame,
                    const TerminalPalette& palette, const TerminalView& view,
                    std::span<CellColours> cells) {
  std::size_t cell = 0;
  for (int row = 0; row < view.rows; ++row) {
    // With two pixel rows per cell and pictureRow 10, the first cell row starts at pixel row 20.
    const int pixelRow = view.pixelRows * (view.pictureRow + row);
    const std::uint8_t* upper = frame.data() + pixelRow * kScreenWidth + view.pictureColumn;
    // With one pixel row per cell, both halves get the same colour.
    const std::uint8_t* lower = view.pixelRows == 2 ? upper + kScreenWidth : upper;
    for (int column = 0; column < view.columns; ++column) {
      cells[cell++] = {palette[upper[column]], palette[lower[column]]};
    }
  }
}

}  // namespace cellwave
