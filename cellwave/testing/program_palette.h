#pragma once

#include "core/dac.h"
#include "core/frame_pixels.h"
#include "core/palette.h"
#include "terminal_cells.h"

namespace cellwave::testing {

// The program's own palette as the terminal is told it, loaded through the
// DAC as the run loads it.
inline TerminalPalette ProgramPalette(ColourDepth depth) {
  Dac dac;
  for (int i = 0; i < kPaletteEntries; ++i) {
    dac.WriteIndex(static_cast<std::uint8_t>(i));
    for (int c = 0; c < 3; ++c) dac.WriteData(kPalette[3 * i + c]);
  }
  return ToTerminalPalette(ToRgbPalette(dac), depth);
}

}  // namespace cellwave::testing
