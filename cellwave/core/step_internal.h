#pragma once

// Pieces the step variants share (core/step.cpp, core/step_avx2.cpp).

#include <array>
#include <cstdint>
#include <cstring>

#include "core/cell_area.h"

namespace cellwave::step_internal {

// The step's first stage: work := shown. (The clear of shown that follows is
// not done as such: the pass writes every cell of rows 1 to 98, columns 0 and
// 159 included, and ClearEdgeRows gives rows 0 and 99 their 0.)
inline void CopyShownToWork(CellArea& area) {
  std::memcpy(area.bytes.data(), area.bytes.data() + kGridBytes, kGridBytes);
}

inline void ClearEdgeRows(CellArea& area) {
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  std::memset(shown, 0, kGridWidth);
  std::memset(shown + (kGridHeight - 1) * kGridWidth, 0, kGridWidth);
}

// Added to the 16-bit sum S of a rising cell's block, with unsigned
// saturation: below 2048 - 88 the result is F800h + S + 88, whose bits 3 to
// 10 are S / 8 + 11; from there on it saturates to FFFFh, whose bits 3 to 10
// are FFh. Either way bits 3 to 10 hold min(255, S / 8 + 11), so a shift
// moves the cell's new value into a byte. (88 = 8 * 11; F800h * 32 wraps to
// 0, so a left shift by 5 works as well as a right shift by 3.)
inline constexpr std::uint16_t kRisingBias = 0xF800 + 8 * 11;

// Row 0's cells for the first block of 16 or 32 columns, as read by the load
// one column to the left: column -1, which does not exist, reads as 0. (Only
// the result in column 0 depends on it, and column 0 is a border cell.)
struct FirstLeft {
  alignas(32) std::uint8_t bytes[32];
  explicit FirstLeft(const std::uint8_t* work) {
    bytes[0] = 0;
    std::memcpy(bytes + 1, work, sizeof bytes - 1);
  }
};

// Byte masks that keep a block's results except in a border column. Loaded
// from its start, the first 16 or 32 bytes clear only the block's first byte
// (column 0); loaded so that it ends with the last byte, only its last byte
// (column 159).
inline constexpr std::array<std::uint8_t, 33> kBorderColumnMask = [] {
  std::array<std::uint8_t, 33> mask{};
  for (std::size_t i = 1; i + 1 < mask.size(); ++i) mask[i] = 0xFF;
  return mask;
}();

}  // namespace cellwave::step_internal
