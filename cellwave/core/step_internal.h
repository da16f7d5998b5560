#pragma once

// Pieces the step variants share (core/step.cpp, core/step_avx2.cpp).

#include <cstdint>
#include <cstring>

#include "core/cell_area.h"

namespace cellwave::step_internal {

// The step's first stage: work := shown. (The clear of shown that follows is not
// done as such: every interior cell of shown is written by the pass, and
// ClearBorders gives the border cells their 0.)
inline void CopyShownToWork(CellArea& area) {
  std::memcpy(area.bytes.data(), area.bytes.data() + kGridBytes, kGridBytes);
}

// Rows 0 and 99 and columns 0 and 159 of shown: 0 after every step.
inline void ClearBorders(CellArea& area) {
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  std::memset(shown, 0, kGridWidth);
  std::memset(shown + (kGridHeight - 1) * kGridWidth, 0, kGridWidth);
  for (int y = 1; y < kGridHeight - 1; ++y) {
    shown[y * kGridWidth] = 0;
    shown[y * kGridWidth + kGridWidth - 1] = 0;
  }
}

}  // namespace cellwave::step_internal
