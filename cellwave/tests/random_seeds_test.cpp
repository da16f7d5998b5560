// The 16-bit generator and the placing of the seed cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/cell_area.h"

namespace cellwave {
namespace {

TEST(Random16, AdvancesTheStateByTheLinearCongruentialStepAndReturnsIt) {
  Automaton automaton;
  for (const std::uint16_t start : {0, 1, 13849, 40000, 65535}) {
    automaton.InitRandom(start);
    EXPECT_EQ(automaton.RandomState(), start);
    std::uint32_t expected = start;
    for (int i = 0; i < 100; ++i) {
      expected = (expected * 25173 + 13849) % 65536;
      ASSERT_EQ(automaton.Random16(), expected);
      ASSERT_EQ(automaton.RandomState(), expected);
    }
  }
  automaton.InitRandom(0);
  EXPECT_EQ(automaton.Random16(), 13849);
}

TEST(Random16, RunsThroughAll65536StatesBeforeItRepeats) {
  Automaton automaton;
  automaton.InitRandom(0);
  std::vector<bool> seen(65536, false);
  for (int i = 0; i < 65536; ++i) {
    const std::uint16_t value = automaton.Random16();
    ASSERT_FALSE(seen[value]) << "repeats after " << i << " draws";
    seen[value] = true;
  }
  EXPECT_EQ(automaton.RandomState(), 0);
}

// Over the generator's whole cycle, a row draw (AND 7Fh) is rejected at most
// 4 times in a row and a column draw (AND FFh) at most 5 times: the redraw
// loops always end.
TEST(Random16, RejectedSeedDrawsComeAtMostFourAndFiveInARow) {
  Automaton automaton;
  automaton.InitRandom(0);
  int rowRun = 0, columnRun = 0, longestRowRun = 0, longestColumnRun = 0;
  for (int i = 0; i < 2 * 65536; ++i) {  // twice round, so runs over the wrap count
    const std::uint16_t value = automaton.Random16();
    rowRun = (value & 0x7F) >= 98 ? rowRun + 1 : 0;
    columnRun = (value & 0xFF) >= 158 ? columnRun + 1 : 0;
    longestRowRun = std::max(longestRowRun, rowRun);
    longestColumnRun = std::max(longestColumnRun, columnRun);
  }
  EXPECT_EQ(longestRowRun, 4);
  EXPECT_EQ(longestColumnRun, 5);
}

TEST(PlaceSeeds, FromState0TheFirstSeedTakesThreeRowDrawsAndOneColumnDraw) {
  Automaton automaton;
  automaton.InitRandom(0);
  EXPECT_EQ((automaton.Random16() & 0x1F) + 1, 26);  // the number of seeds
  Automaton draws = automaton;
  EXPECT_EQ(draws.Random16() & 0x7F, 102);  // rejected
  EXPECT_EQ(draws.Random16() & 0x7F, 119);  // rejected
  EXPECT_EQ(draws.Random16() & 0x7F, 28);
  EXPECT_EQ(draws.Random16() & 0xFF, 101);
  const SeedPosition first = automaton.DrawSeedPosition();
  EXPECT_EQ(first.y, 29);
  EXPECT_EQ(first.x, 102);
  EXPECT_EQ(first.byteIndex(), 320 * 29 + 102);  // in work
  EXPECT_EQ(automaton.RandomState(), draws.RandomState());
}

// From state 0: 26 seeds, of which twelve land in shown, at these (row,
// column) in the order of placing; the other fourteen land in work.
TEST(PlaceSeeds, FromState0TwelveOfTheTwentySixSeedsLandInShown) {
  const std::vector<std::pair<int, int>> expectedInShown = {
      {48, 40},  {28, 5},   {50, 122}, {42, 88}, {40, 131}, {36, 89},
      {64, 112}, {10, 136}, {46, 2},   {12, 38}, {0, 126},  {96, 79}};

  Automaton draws;
  draws.InitRandom(0);
  const int n = (draws.Random16() & 0x1F) + 1;
  ASSERT_EQ(n, 26);
  std::vector<std::pair<int, int>> inShown;
  std::vector<int> inWork;
  for (int i = 0; i < n; ++i) {
    const SeedPosition seed = draws.DrawSeedPosition();
    ASSERT_GE(seed.y, 1);
    ASSERT_LE(seed.y, 98);
    ASSERT_GE(seed.x, 1);
    ASSERT_LE(seed.x, 158);
    if (seed.byteIndex() >= kGridBytes) {
      inShown.emplace_back((seed.byteIndex() - kGridBytes) / kGridWidth,
                           (seed.byteIndex() - kGridBytes) % kGridWidth);
    } else {
      inWork.push_back(seed.byteIndex());
    }
  }
  EXPECT_EQ(inShown, expectedInShown);
  EXPECT_EQ(inWork.size(), 14u);

  // PlaceSeeds itself: shown cleared first, then exactly those cells at 255;
  // in work only the fourteen seed bytes change.
  Automaton automaton;
  automaton.InitRandom(0);
  std::ranges::fill(automaton.Cells().bytes, std::uint8_t{0x11});
  automaton.PlaceSeeds();
  EXPECT_EQ(automaton.RandomState(), draws.RandomState());
  for (int i = 0; i < kGridBytes; ++i) {
    const bool seeded =
        std::ranges::find(expectedInShown, std::pair{i / kGridWidth, i % kGridWidth}) !=
        expectedInShown.end();
    ASSERT_EQ(automaton.Shown()[i], seeded ? 255 : 0) << "shown byte " << i;
    const bool seededInWork = std::ranges::find(inWork, i) != inWork.end();
    ASSERT_EQ(automaton.Cells().Work()[i], seededInWork ? 255 : 0x11) << "work byte " << i;
  }
}

// Every start value: 1 to 32 seeds, each at byte 320 * Y + X with Y in 1 to
// 98 and X in 1 to 158, and in shown only on even rows 0 to 96.
TEST(PlaceSeeds, EveryStartValuePlacesItsSeedsInsideTheCellArea) {
  Automaton automaton;
  for (int start = 0; start < 65536; ++start) {
    automaton.InitRandom(static_cast<std::uint16_t>(start));
    const int n = (automaton.Random16() & 0x1F) + 1;
    for (int i = 0; i < n; ++i) {
      const SeedPosition seed = automaton.DrawSeedPosition();
      ASSERT_TRUE(seed.y >= 1 && seed.y <= 98 && seed.x >= 1 && seed.x <= 158)
          << "start " << start << ": " << seed.y << ", " << seed.x;
      const int index = seed.byteIndex();
      ASSERT_LT(index, kCellAreaBytes);
      if (index >= kGridBytes) {
        ASSERT_EQ((index - kGridBytes) / kGridWidth % 2, 0);
      }
    }
  }
}

TEST(PlaceSeeds, ARepeatedRunFromOneStartValueGivesTheSameField) {
  Automaton first;
  Automaton second;
  first.InitRandom(31337);
  second.InitRandom(31337);
  std::ranges::fill(second.Cells().bytes, std::uint8_t{7});
  first.PlaceSeeds();
  second.PlaceSeeds();
  EXPECT_TRUE(std::ranges::equal(first.Shown(), second.Shown()));
  EXPECT_GT(std::ranges::count(first.Shown(), std::uint8_t{255}), 0);
}

}  // namespace
}  // namespace cellwave
