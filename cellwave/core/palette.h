#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/cell_area.h"
#include "core/platform.h"

namespace cellwave {

inline constexpr int kPaletteEntries = 256;

// The program's palette: 256 entries of red, green, blue 6-bit DAC levels, 768
// bytes, entry i at bytes 3i to 3i + 2. With k = i mod 32 the eight ramps are
// grey k; (62-2k, 62-2k, 62); (0, 2k, 62-2k); (0, 62, 2k); (2k, 62-2k, 62-2k);
// (62, 0, 2k); (62, 2k, 62-2k); (62, 62, 32+k).
constexpr std::array<std::uint8_t, 3 * kPaletteEntries> MakePalette() {
  std::array<std::uint8_t, 3 * kPaletteEntries> table{};
  for (int i = 0; i < kPaletteEntries; ++i) {
    const int k = i % 32;
    const int up = 2 * k;
    const int down = 62 - 2 * k;
    const int ramps[8][3] = {{k, k, k},        {down, down, 62}, {0, up, down},  {0, 62, up},
                             {up, down, down}, {62, 0, up},      {62, up, down}, {62, 62, 32 + k}};
    for (int c = 0; c < 3; ++c) table[3 * i + c] = static_cast<std::uint8_t>(ramps[i / 32][c]);
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 3 * kPaletteEntries> kPalette = MakePalette();

// For i = 0 to 255: the index i, then the red, green and blue level of entry i.
void LoadPalette(Platform& platform);

// Where the field sits in the frame: screen rows 50 to 149, columns 80 to 239.
inline constexpr int kFieldTop = 50;
inline constexpr int kFieldLeft = 80;
inline constexpr int kFieldFirstByte = kFieldTop * kScreenWidth + kFieldLeft;  // 16,080

// Copies shown's 100 rows of 160 bytes to frame bytes 16,080 + 320 * y on.
void ShowFrame(std::span<const std::uint8_t, kGridBytes> shown,
               std::span<std::uint8_t, kFrameBytes> frame);

}  // namespace cellwave
