#pragma once

#include <cstdint>

namespace cellwave {

// How a terminal is told a colour: as 24-bit RGB, as one of the xterm
// 256-colour indexes, or as one of its 16 or 8 basic colours.
enum class ColourDepth { kTrueColour, k256, k16, k8 };

// The nearest of the colours 16-255 of the xterm 256-colour palette (its
// 6 x 6 x 6 cube and its 24 greys) to a 0x00RRGGBB colour, by distance in RGB.
// Colours 0-15 are left out: every terminal sets those its own way.
std::uint8_t Nearest256(std::uint32_t rgb);

// The RGB value the xterm palette gives a colour 16-255: the cube steps
// 0, 95, 135, ..., 255, then the greys 8, 18, ..., 238.
std::uint32_t Xterm256Rgb(std::uint8_t index);

// The nearest of the first `count` (16 or 8) basic colours, as xterm shows
// them by default. Terminals set these their own way, so a picture in them is
// only near the real one: the field still shows.
std::uint8_t NearestBasic(std::uint32_t rgb, int count);

// What the terminal is sent for a colour at this depth: the RGB value itself,
// or the index of the nearest colour the terminal has.
std::uint32_t TerminalColour(std::uint32_t rgb, ColourDepth depth);

}  // namespace cellwave
