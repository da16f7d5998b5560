/*
 * Turns DAC levels into a table of packed 8-bit colours, and frames of palette indexes into pixels
 * through that table. The table is a copy, so it must be rebuilt after the DAC changes.
 */
#include "core/frame_pixels.h"

#include <cstring>

namespace cellwave {

std::uint8_t LevelToRgb8(std::uint8_t level) {
  const unsigned l = level & 0x3Fu;
  // Adding 31, half the divisor, rounds to nearest: level 32 gives 8191 / 63 = 130, not 129.
  return static_cast<std::uint8_t>((l * 255u + 31u) / 63u);  // round(l * 255 / 63)
}

RgbPalette ToRgbPalette(const Dac& dac) {
  RgbPalette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto& l = dac.Levels()[i];
    palette[i] = (std::uint32_t{LevelToRgb8(l[0])} << 16) |
                 (std::uint32_t{LevelToRgb8(l[1])} << 8) | std::uint32_t{LevelToRgb8(l[2])};
  }
  return palette;
}

void ExpandFrame(std::span<const std::uint8_t, kFrameBytes> frame, const RgbPalette& palette,
                 std::span<std::uint32_t, kFrameBytes> pixels) {
  constexpr int kBlock = 16;  // kFrameBytes is a multiple of it
  static_assert(kFrameBytes % kBlock == 0);
  constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
  const std::uint8_t* in = frame.data();
  std::uint32_t* out = pixels.data();
  for (int i = 0; i < kFrameBytes; i += kBlock) {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    std::memcpy(&lo, in + i, 8);
    std::memcpy(&hi, in + i + 8, 8);
    // The product repeats the low byte in all eight places, so 7 becomes 0x0707070707070707 and
    // one compare tests eight pixels.
    if (lo == hi && lo == (lo & 0xFF) * kEveryByte) {
      // Sixteen pixels of one index: one look-up, a block fill.
      const std::uint32_t colour = palette[lo & 0xFF];
      for (int j = 0; j < kBlock; ++j) out[i + j] = colour;
    } else {
      for (int j = 0; j < kBlock; ++j) out[i + j] = palette[in[i + j]];
    }
  }
}

}  // namespace cellwave
