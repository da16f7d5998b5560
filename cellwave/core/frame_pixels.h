#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/dac.h"
#include "core/platform.h"

namespace cellwave {

// A 6-bit DAC level as an 8-bit colour channel: round(level * 255 / 63), so
// 0 -> 0 and 63 -> 255. Levels above 63 are taken modulo 64, as the DAC does.
std::uint8_t LevelToRgb8(std::uint8_t level);

// One colour per palette index, as 0x00RRGGBB.
using RgbPalette = std::array<std::uint32_t, 256>;

RgbPalette ToRgbPalette(const Dac& dac);

// The 320 x 200 frame of palette indexes as 0x00RRGGBB pixels, row by row.
// Runs of one index (most of a frame: the black surround, the quiet cells)
// are filled a block at a time; the rest goes through the palette pixel by
// pixel.
void ExpandFrame(std::span<const std::uint8_t, kFrameBytes> frame, const RgbPalette& palette,
                 std::span<std::uint32_t, kFrameBytes> pixels);

}  // namespace cellwave
