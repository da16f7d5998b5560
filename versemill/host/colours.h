#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/terminal_capabilities.h"

namespace versemill::host {

// How the terminal is told the PC's colours.
enum class ColourMode {
  kTrueColour,  // 24-bit: the VGA text palette's exact colours
  kAnsi16,      // the 16 ANSI colours (30-37, 90-97 foreground; 40-47 background)
  kAnsi8,       // 8 ANSI colours; the bright foregrounds 8-15 as bold
};

// The VGA text palette, 0xRRGGBB, in PC order (1 blue, 4 red, 6 brown).
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// PC colour 0-7 to ANSI colour 0-7 (the PC has blue at 1, ANSI red).
inline constexpr std::array<std::uint8_t, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The mode for a terminal's colour depth: 24-bit as it is; 16 colours when it
// has at least 16; else 8 colours with bold (also for a terminal that tells
// no colours at all: it ignores the codes).
ColourMode ColourModeFor(terminal::ColourDepth depth);

// Appends the SGR sequence (ESC [ ... m) that changes the terminal's drawing
// attribute from `from` to `to`: only the parts that differ (foreground,
// background, blink as SGR 5), or, when `from` is unknown, all of them after a
// reset. Appends nothing when they are the same.
void AppendAttributeChange(std::string& out, std::optional<std::uint8_t> from, std::uint8_t to,
                           ColourMode mode);

}  // namespace versemill::host
