/*
 * Reduces a 0x00RRGGBB colour to what a terminal of a given depth is sent. TerminalColour picks
 * the route: the value unchanged, or a search by squared RGB distance in Nearest256 or
 * NearestBasic. Nearest256 gets its candidates from Xterm256Rgb, so the palette formula stands in
 * one place, and nothing is kept between calls.
 */
#include "terminal_colour.h"

#include <array>

namespace cellwave {

namespace {

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
// xterm's default basic colours: the eight normal ones, then the bright.
constexpr std::array<std::uint32_t, 16> kBasicRgb{
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

int GreyLevel(int step) { return 8 + 10 * step; }

// Sums the squared differences of blue, green and red. The most is 3 * 255 * 255 = 195075, so int
// is enough, and comparing needs no root.
int Distance2(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

}  // namespace

std::uint8_t Nearest256(std::uint32_t rgb) {
  // 240 candidates, tried only when the palette changes: plain search is
  // clearer than working the cube and the grey ramp out separately.
  int best = kCubeStart;
  int bestDistance = Distance2(rgb, Xterm256Rgb(kCubeStart));
  for (int index = kCubeStart + 1; index < 256; ++index) {
    const int d = Distance2(rgb, Xterm256Rgb(static_cast<std::uint8_t>(index)));
    // Strictly less, so a tie keeps the lower index.
    if (d < bestDistance) {
      bestDistance = d;
      best = index;
    }
  }
  return static_cast<std::uint8_t>(best);
}

std::uint32_t Xterm256Rgb(std::uint8_t index) {
  if (index >= kGreyStart) {
    const auto level = static_cast<std::uint32_t>(GreyLevel(index - kGreyStart));
    return level << 16 | level << 8 | level;
  }
  // Needs an index of 16 or more. Colour 208 gives cube 192: red step 5, green 32 % 6 = 2, blue 0,
  // so 0xFF8700.
  const int cube = index - kCubeStart;
  const auto r = static_cast<std::uint32_t>(kCubeLevels[cube / 36]);
  const auto g = static_cast<std::uint32_t>(kCubeLevels[cube / 6 % 6]);
  const auto b = static_cast<std::uint32_t>(kCubeLevels[cube % 6]);
  return r << 16 | g << 8 | b;
}

std::uint8_t NearestBasic(std::uint32_t rgb, int count) {
  int best = 0;
  for (int index = 1; index < count; ++index) {
    // Pure red 0xFF0000 gives 9 among 16 colours, but 1 (0xCD0000) among 8.
    if (Distance2(rgb, kBasicRgb[index]) < Distance2(rgb, kBasicRgb[best])) best = index;
  }
  return static_cast<std::uint8_t>(best);
}

std::uint32_t TerminalColour(std::uint32_t rgb, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kTrueColour:
      return rgb;
    case ColourDepth::k256:
      return Nearest256(rgb);
    case ColourDepth::k16:
      return NearestBasic(rgb, 16);
    case ColourDepth::k8:
      break;
  }
  return NearestBasic(rgb, 8);
}

}  // namespace cellwave
