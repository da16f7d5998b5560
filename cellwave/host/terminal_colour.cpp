#include "terminal_colour.h"

#include <array>

namespace cellwave {

namespace {

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;

int GreyLevel(int step) { return 8 + 10 * step; }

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
  const int cube = index - kCubeStart;
  const auto r = static_cast<std::uint32_t>(kCubeLevels[cube / 36]);
  const auto g = static_cast<std::uint32_t>(kCubeLevels[cube / 6 % 6]);
  const auto b = static_cast<std::uint32_t>(kCubeLevels[cube % 6]);
  return r << 16 | g << 8 | b;
}

std::uint32_t TerminalColour(std::uint32_t rgb, ColourDepth depth) {
  return depth == ColourDepth::kTrueColour ? rgb : Nearest256(rgb);
}

}  // namespace cellwave
