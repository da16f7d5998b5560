#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/frame_pixels.h"
#include "core/platform.h"
#include "terminal_colour.h"
#include "terminal_view.h"

namespace cellwave {

// One character cell as the eye sees it: the colour of its upper and of its
// lower pixel, each as the terminal is told it (RGB or a 256-colour index).
struct CellColours {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  bool operator==(const CellColours&) const = default;
};

// What the terminal is sent for each of the 256 palette indexes.
using TerminalPalette = std::array<std::uint32_t, 256>;

TerminalPalette ToTerminalPalette(const RgbPalette& palette, ColourDepth depth);

// The cells of the view, row by row, from the frame's palette indexes.
void CellsFromFrame(std::span<const std::uint8_t, kFrameBytes> frame,
                    const TerminalPalette& palette, const TerminalView& view,
                    std::span<CellColours> cells);

}  // namespace cellwave
