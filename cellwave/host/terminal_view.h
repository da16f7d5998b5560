#pragma once

#include "core/platform.h"

namespace cellwave {

// In the terminal one character cell shows two pixels, one above the other
// (half blocks), so the 320 x 200 picture is 320 cells wide and 100 rows
// tall; where the terminal cannot show the half blocks (no UTF-8), a cell
// shows one pixel and the picture is 200 rows tall.
inline constexpr int kPictureColumns = kScreenWidth;

// Which cells of the picture the terminal shows, and where.
struct TerminalView {
  int pictureColumn = 0;  // first picture cell shown
  int pictureRow = 0;
  int columns = 0;  // cells shown across and down
  int rows = 0;
  int screenColumn = 0;  // terminal position of the first cell, from 0
  int screenRow = 0;
  int pixelRows = 2;  // pixels one cell shows, one above the other
  bool operator==(const TerminalView&) const = default;
};

// The part of the picture around its centre (where the field sits) that fits
// the terminal, centred in it: the whole picture if there is room, else the
// field and as much of the black around it as fits, and in a terminal
// smaller than the field its middle.
TerminalView PlaceTerminalView(int terminalColumns, int terminalRows, int pixelRows = 2);

}  // namespace cellwave
