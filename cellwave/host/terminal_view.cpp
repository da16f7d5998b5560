/*
 * Fits the picture to the terminal by centring each direction on its own with the same arithmetic.
 */
#include "terminal_view.h"

#include <algorithm>

namespace cellwave {

namespace {

struct Span {
  int picture;
  int length;
  int screen;
};

Span Centre(int pictureLength, int terminalLength) {
  // Of 320 cells, 80 columns show 80 from cell 120; 400 columns show all, from screen column 40.
  const int length = std::clamp(terminalLength, 0, pictureLength);
  return {(pictureLength - length) / 2, length, (std::max(terminalLength, 0) - length) / 2};
}

}  // namespace

TerminalView PlaceTerminalView(int terminalColumns, int terminalRows, int pixelRows) {
  const Span across = Centre(kPictureColumns, terminalColumns);
  const Span down = Centre(kScreenHeight / pixelRows, terminalRows);
  return {across.picture, down.picture, across.length, down.length,
          across.screen,  down.screen,  pixelRows};
}

}  // namespace cellwave
