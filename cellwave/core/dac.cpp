/*
 * Keeps palette writes as a table of 6-bit colour levels.
 */
#include "core/dac.h"

namespace cellwave {

void Dac::WriteIndex(std::uint8_t index) {
  index_ = index;
  // Abandons a half-written entry, so the next level is red.
  component_ = 0;
}

void Dac::WriteData(std::uint8_t level) {
  levels_[index_][component_] = static_cast<std::uint8_t>(level & 0x3F);
  if (++component_ == 3) {
    component_ = 0;
    index_ = static_cast<std::uint8_t>(index_ + 1);
  }
}

}  // namespace cellwave
