/*
 * Works out each new cell from the old generation alone, held in work, so that writing shown never
 * disturbs a neighbour still to be read.
 */
#include "testing/reference_step.h"

#include <algorithm>
#include <cstdint>

namespace cellwave {

void ReferenceStepGeneration(CellArea& area) {
  const auto work = area.Work();
  const auto shown = area.Shown();
  std::copy(shown.begin(), shown.end(), work.begin());     // 1
  std::fill(shown.begin(), shown.end(), std::uint8_t{0});  // 2
  for (int y = 1; y <= kGridHeight - 2; ++y) {             // 3
    for (int x = 1; x <= kGridWidth - 2; ++x) {
      const std::uint8_t v = work[kGridWidth * y + x];
      if (v == 0) {
        // The centre is 0 here, so the nine-cell loop counts neighbours only, 0 to 8.
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (work[kGridWidth * (y + dy) + (x + dx)] != 0) ++count;
          }
        }
        shown[kGridWidth * y + x] = static_cast<std::uint8_t>(count);
      } else if (v == 255) {
        // stays 0
      } else {
        std::uint16_t sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            sum = static_cast<std::uint16_t>(sum + work[kGridWidth * (y + dy) + (x + dx)]);
          }
        }
        // The sum includes the cell itself. A lone 80 gives 80 / 8 + 11 = 21; nine cells of 254
        // give 285 + 11, capped at 255.
        shown[kGridWidth * y + x] = static_cast<std::uint8_t>(std::min(255, sum / 8 + 11));
      }
    }
  }
  // 4: the border cells of shown were cleared in 2 and are never written.
}

}  // namespace cellwave
