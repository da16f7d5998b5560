// The palette table, its loading through the DAC ports, and the copy of the
// field to the frame.
#include "core/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "tests/fake_platform.h"

namespace cellwave {
namespace {

using Rgb = std::array<int, 3>;

Rgb Entry(int i) { return {kPalette[3 * i], kPalette[3 * i + 1], kPalette[3 * i + 2]}; }

// The palette from its ramps: each block of 32 entries gives every channel a
// start level and a step per entry.
Rgb FromRamps(int i) {
  struct Ramp {
    int start, step;
  };
  constexpr Ramp kRamps[8][3] = {
      {{0, 1}, {0, 1}, {0, 1}},       // black to mid grey
      {{62, -2}, {62, -2}, {62, 0}},  // white to blue
      {{0, 0}, {0, 2}, {62, -2}},     // blue to green
      {{0, 0}, {62, 0}, {0, 2}},      // green to cyan
      {{0, 2}, {62, -2}, {62, -2}},   // cyan to red
      {{62, 0}, {0, 0}, {0, 2}},      // red to magenta
      {{62, 0}, {0, 2}, {62, -2}},    // magenta to yellow
      {{62, 0}, {62, 0}, {32, 1}},    // light yellow to white
  };
  const int k = i % 32;
  Rgb rgb;
  for (int c = 0; c < 3; ++c) rgb[c] = kRamps[i / 32][c].start + kRamps[i / 32][c].step * k;
  return rgb;
}

TEST(Palette, All256EntriesFollowTheirRamps) {
  for (int i = 0; i < kPaletteEntries; ++i) EXPECT_EQ(Entry(i), FromRamps(i)) << "entry " << i;
}

TEST(Palette, NamedEntriesHoldTheirColours) {
  const std::pair<int, Rgb> cases[] = {
      {0, {0, 0, 0}},      {31, {31, 31, 31}},  {32, {62, 62, 62}}, {63, {0, 0, 62}},
      {64, {0, 0, 62}},    {95, {0, 62, 0}},    {159, {62, 0, 0}},  {223, {62, 62, 0}},
      {224, {62, 62, 32}}, {255, {62, 62, 63}},
  };
  for (const auto& [i, rgb] : cases) EXPECT_EQ(Entry(i), rgb) << "entry " << i;
}

// Each ramp starts where the one before ends, but at entries 32 and 224; the
// level 63 occurs once, as the blue of entry 255; every level fits 6 bits.
TEST(Palette, RampsJoinButAt32And224AndLevel63OccursOnce) {
  for (int i = 32; i < kPaletteEntries; i += 32) {
    if (i == 32 || i == 224) {
      EXPECT_NE(Entry(i), Entry(i - 1)) << "entry " << i;
    } else {
      EXPECT_EQ(Entry(i), Entry(i - 1)) << "entry " << i;
    }
  }
  EXPECT_EQ(std::ranges::count(kPalette, std::uint8_t{63}), 1);
  EXPECT_EQ(kPalette[3 * 255 + 2], 63);
  EXPECT_TRUE(std::ranges::all_of(kPalette, [](std::uint8_t level) { return level <= 63; }));
}

TEST(LoadPalette, WritesTheIndexThenRedGreenBlueForEveryEntryInTurn) {
  testing::FakePlatform platform;
  LoadPalette(platform);
  ASSERT_EQ(platform.dacWrites.size(), 4u * kPaletteEntries);
  for (int i = 0; i < kPaletteEntries; ++i) {
    const auto* w = &platform.dacWrites[4 * static_cast<std::size_t>(i)];
    EXPECT_TRUE(w[0].isIndex);
    EXPECT_EQ(w[0].value, i);
    for (int c = 0; c < 3; ++c) {
      EXPECT_FALSE(w[1 + c].isIndex);
      EXPECT_EQ(w[1 + c].value, kPalette[3 * i + c]) << "entry " << i << " channel " << c;
    }
  }
  for (int i = 0; i < kPaletteEntries; ++i) {
    const auto& levels = platform.dac.Levels()[i];
    EXPECT_EQ((Rgb{levels[0], levels[1], levels[2]}), Entry(i)) << "entry " << i;
  }
}

TEST(ShowFrame, CopiesTheHundredRowsToTheMiddleOfTheFrameAndNothingElse) {
  std::array<std::uint8_t, kGridBytes> shown;
  for (int i = 0; i < kGridBytes; ++i) shown[i] = static_cast<std::uint8_t>(1 + i % 251);
  std::array<std::uint8_t, kFrameBytes> frame;
  frame.fill(0xEE);
  ShowFrame(shown, frame);
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int column = 0; column < kScreenWidth; ++column) {
      const int y = row - 50;
      const int x = column - 80;
      const bool inField = y >= 0 && y < kGridHeight && x >= 0 && x < kGridWidth;
      ASSERT_EQ(frame[kScreenWidth * row + column], inField ? shown[kGridWidth * y + x] : 0xEE)
          << "screen row " << row << " column " << column;
    }
  }
  EXPECT_EQ(kFieldFirstByte, 16080);
}

}  // namespace
}  // namespace cellwave
