/*
 * Sends the palette to the platform's DAC and copies the field into the middle of the frame.
 */
#include "core/palette.h"

#include <cstring>

namespace cellwave {

void LoadPalette(Platform& platform) {
  for (int i = 0; i < kPaletteEntries; ++i) {
    platform.WriteDacIndex(static_cast<std::uint8_t>(i));
    platform.WriteDacData(kPalette[3 * i]);
    platform.WriteDacData(kPalette[3 * i + 1]);
    platform.WriteDacData(kPalette[3 * i + 2]);
  }
}

void ShowFrame(std::span<const std::uint8_t, kGridBytes> shown,
               std::span<std::uint8_t, kFrameBytes> frame) {
  for (int y = 0; y < kGridHeight; ++y) {
    // Row 99 starts at 16,080 + 31,680 = 47,760; bytes outside the field keep their old values.
    std::memcpy(frame.data() + kFieldFirstByte + kScreenWidth * y, shown.data() + kGridWidth * y,
                kGridWidth);
  }
}

}  // namespace cellwave
