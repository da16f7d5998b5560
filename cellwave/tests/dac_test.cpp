/*
 * Writes to a Dac through its index and data calls and reads the entries back, fixing the order of
 * levels, the moving index and the six-bit range.
 */
#include "core/dac.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace cellwave {
namespace {

using Levels3 = Dac::Levels3;

TEST(Dac, StartsWithEveryEntryBlack) {
  const Dac dac;
  for (const Levels3& entry : dac.Levels()) EXPECT_EQ(entry, (Levels3{0, 0, 0}));
}

TEST(Dac, LevelsGoRedGreenBlueIntoTheEntryAtTheIndex) {
  Dac dac;
  dac.WriteIndex(7);
  dac.WriteData(10);
  dac.WriteData(20);
  dac.WriteData(30);
  EXPECT_EQ(dac.Levels()[7], (Levels3{10, 20, 30}));
  EXPECT_EQ(dac.Levels()[6], (Levels3{0, 0, 0}));
  EXPECT_EQ(dac.Levels()[8], (Levels3{0, 0, 0}));
}

TEST(Dac, TheIndexMovesOnAfterEveryThirdLevelAndWrapsAt256) {
  Dac dac;
  dac.WriteIndex(254);
  // Nine levels fill three entries: 1 to 3 go to 254, 4 to 6 to 255, and 7 to 9 to entry 0.
  for (std::uint8_t level = 1; level <= 9; ++level) dac.WriteData(level);
  EXPECT_EQ(dac.Levels()[254], (Levels3{1, 2, 3}));
  EXPECT_EQ(dac.Levels()[255], (Levels3{4, 5, 6}));
  EXPECT_EQ(dac.Levels()[0], (Levels3{7, 8, 9}));
}

TEST(Dac, WritingTheIndexStartsANewEntryEvenMidwayThroughOne) {
  Dac dac;
  dac.WriteIndex(3);
  dac.WriteData(11);
  dac.WriteIndex(5);
  dac.WriteData(21);
  dac.WriteData(22);
  dac.WriteData(23);
  // The lone red stays: a level is stored at once, not held until its entry is complete.
  EXPECT_EQ(dac.Levels()[3], (Levels3{11, 0, 0}));
  EXPECT_EQ(dac.Levels()[5], (Levels3{21, 22, 23}));
}

TEST(Dac, KeepsOnlySixBitsOfEveryLevel) {
  Dac dac;
  dac.WriteIndex(0);
  dac.WriteData(63);
  dac.WriteData(64);
  dac.WriteData(0xFF);
  // 64 has its low six bits clear, so it gives 0; clamping would give 63.
  EXPECT_EQ(dac.Levels()[0], (Levels3{63, 0, 63}));
}

}  // namespace
}  // namespace cellwave
