/*
 * Follows a colour from DAC level to screen pixel: one level is scaled to 8 bits, three are packed
 * into a palette entry, and frame bytes are looked up in the palette. The lookup tests share a
 * fixture; each fills the frame its own way, then has every pixel compared with a plain lookup.
 */
#include "core/frame_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/dac.h"

namespace cellwave {
namespace {

TEST(LevelToRgb8, AllSixtyFourLevelsScaleToTheNearest8BitValue) {
  for (int level = 0; level < 64; ++level) {
    // Level 62 gives 250.95, so 251, where cutting off the fraction would give 250.
    const auto expected = static_cast<int>(std::lround(level * 255.0 / 63.0));
    EXPECT_EQ(LevelToRgb8(static_cast<std::uint8_t>(level)), expected) << "level " << level;
  }
  EXPECT_EQ(LevelToRgb8(0), 0);
  EXPECT_EQ(LevelToRgb8(31), 125);
  EXPECT_EQ(LevelToRgb8(62), 251);
  EXPECT_EQ(LevelToRgb8(63), 255);
}

TEST(LevelToRgb8, UsesOnlyTheLowSixBitsAsTheDacDoes) {
  EXPECT_EQ(LevelToRgb8(64), LevelToRgb8(0));
  EXPECT_EQ(LevelToRgb8(0xFF), LevelToRgb8(63));
}

TEST(ToRgbPalette, PacksEveryEntryAs00RRGGBB) {
  Dac dac;
  dac.WriteIndex(0);
  // One index write serves all 768 levels, as the index moves on after every third.
  for (int i = 0; i < 256; ++i) {
    dac.WriteData(static_cast<std::uint8_t>(i % 64));
    dac.WriteData(static_cast<std::uint8_t>((i * 7) % 64));
    // Blue is never equal to red in an entry, so swapping the two would show.
    dac.WriteData(static_cast<std::uint8_t>(63 - i % 64));
  }
  const RgbPalette palette = ToRgbPalette(dac);
  for (int i = 0; i < 256; ++i) {
    const auto& l = dac.Levels()[i];
    const std::uint32_t expected = (std::uint32_t{LevelToRgb8(l[0])} << 16) |
                                   (std::uint32_t{LevelToRgb8(l[1])} << 8) | LevelToRgb8(l[2]);
    EXPECT_EQ(palette[i], expected) << "entry " << i;
  }
  EXPECT_EQ(palette[0], 0x000000FFu);  // levels 0, 0, 63
}

class ExpandFrameTest : public ::testing::Test {
 protected:
  ExpandFrameTest() {
    // The entries all differ and none is 0, so a wrong index shows, and so does a pixel left at
    // its initial 0. Entry 0 is 0xFF0010.
    for (int i = 0; i < 256; ++i) palette[i] = 0x010000u * (255 - i) + 0x000101u * i + 0x10u;
  }
  void ExpectEveryPixelThroughThePalette() {
    ExpandFrame(frame, palette, pixels);
    for (int i = 0; i < kFrameBytes; ++i) {
      ASSERT_EQ(pixels[i], palette[frame[i]]) << "pixel " << i;
    }
  }
  RgbPalette palette;
  std::array<std::uint8_t, kFrameBytes> frame{};
  std::array<std::uint32_t, kFrameBytes> pixels{};
};

TEST_F(ExpandFrameTest, RandomFrame) {
  // The fixed seed gives the same frame on every run, so a failure can be repeated.
  std::mt19937 random(5);
  for (auto& b : frame) b = static_cast<std::uint8_t>(random());
  ExpectEveryPixelThroughThePalette();
}

// Long runs of one index with single pixels that differ at every place in a
// run's blocks, as the field in its black surround gives.
TEST_F(ExpandFrameTest, RunsOfOneIndexBrokenAtAnyPixel) {
  frame.fill(0);
  // 337 is 10 * 32 + 17, and 17 is odd, so the breaks reach every offset within a block of 32.
  for (int i = 16080; i < kFrameBytes; i += 337) frame[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 16; ++i) frame[32 * i + i] = 200;  // one odd pixel per block, each place
  frame[kFrameBytes - 1] = 9;
  ExpectEveryPixelThroughThePalette();
}

TEST_F(ExpandFrameTest, AFrameOfOneIndex) {
  for (const std::uint8_t index : {0, 1, 128, 255}) {
    frame.fill(index);
    ExpectEveryPixelThroughThePalette();
  }
}

}  // namespace
}  // namespace cellwave
