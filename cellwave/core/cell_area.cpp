#include "core/cell_area.h"

#include <algorithm>

#include "core/step.h"

namespace cellwave {

SeedPosition Automaton::DrawSeedPosition() {
  int a = 0;
  do {
    a = Random16() & 0x7F;
  } while (a >= 98);
  int b = 0;
  do {
    b = Random16() & 0xFF;
  } while (b >= 158);
  return SeedPosition{a + 1, b + 1};
}

void Automaton::PlaceSeeds() {
  const auto shown = cellArea_.Shown();
  std::fill(shown.begin(), shown.end(), std::uint8_t{0});
  const int n = (Random16() & 0x1F) + 1;
  for (int i = 0; i < n; ++i) {
    // 320 * Y + X counted over the whole block, work first: seeds with Y up
    // to 49 land in work, the others on the even rows of shown. Always inside
    // the block (at most 320 * 98 + 158 = 31,518).
    cellArea_.bytes[static_cast<std::size_t>(DrawSeedPosition().byteIndex())] = 255;
  }
}

void Automaton::StepGeneration() { cellwave::StepGeneration(cellArea_); }

}  // namespace cellwave
