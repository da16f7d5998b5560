// The generation rule's edge cases, held against every step variant: the
// literal per-cell step and the fast ones.
#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/cell_area.h"
#include "tests/step_variants.h"

namespace cellwave {
namespace {

using testing::AllStepVariants;
using testing::StepVariant;

std::uint8_t& ShownAt(CellArea& area, int y, int x) { return area.Shown()[kGridWidth * y + x]; }

CellArea QuietArea() {
  CellArea area;
  area.bytes.fill(0);
  return area;
}

// Sets shown's 3 x 3 block around (y, x) to `centre` with all eight
// neighbours at `neighbours`.
void SetBlock(CellArea& area, int y, int x, std::uint8_t centre, std::uint8_t neighbours) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) ShownAt(area, y + dy, x + dx) = neighbours;
  }
  ShownAt(area, y, x) = centre;
}

// Every cell of shown outside the listed ones is 0.
void ExpectQuietElsewhere(CellArea& area, int top, int left, int height, int width) {
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) {
      const bool inside = y >= top && y < top + height && x >= left && x < left + width;
      if (!inside) {
        ASSERT_EQ(ShownAt(area, y, x), 0) << "row " << y << " column " << x;
      }
    }
  }
}

void ExpectBordersQuiet(CellArea& area) {
  for (int x = 0; x < kGridWidth; ++x) {
    ASSERT_EQ(ShownAt(area, 0, x), 0) << "row 0 column " << x;
    ASSERT_EQ(ShownAt(area, kGridHeight - 1, x), 0) << "row 99 column " << x;
  }
  for (int y = 0; y < kGridHeight; ++y) {
    ASSERT_EQ(ShownAt(area, y, 0), 0) << "row " << y << " column 0";
    ASSERT_EQ(ShownAt(area, y, kGridWidth - 1), 0) << "row " << y << " column 159";
  }
}

class Step : public ::testing::TestWithParam<StepVariant> {
 protected:
  void StepOnce(CellArea& area) { GetParam().step(area); }
};

TEST_P(Step, AQuietFieldStaysQuiet) {
  CellArea area = QuietArea();
  for (int g = 0; g < 50; ++g) StepOnce(area);
  EXPECT_TRUE(std::ranges::all_of(area.bytes, [](std::uint8_t c) { return c == 0; }));
}

// The single peak's first three generations, at the field's middle and
// three cells from a corner.
TEST_P(Step, ASinglePeakSetsOffAWave) {
  for (const auto& [y, x] : std::vector<std::array<int, 2>>{{50, 80}, {3, 3}, {96, 156}}) {
    SCOPED_TRACE(::testing::Message() << "peak at row " << y << " column " << x);
    CellArea area = QuietArea();
    ShownAt(area, y, x) = 255;

    StepOnce(area);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        EXPECT_EQ(ShownAt(area, y + dy, x + dx), (dy == 0 && dx == 0) ? 0 : 1);
      }
    }
    ExpectQuietElsewhere(area, y - 1, x - 1, 3, 3);

    StepOnce(area);
    constexpr std::uint8_t kSecond[5][5] = {{1, 2, 3, 2, 1},
                                            {2, 11, 11, 11, 2},
                                            {3, 11, 8, 11, 3},
                                            {2, 11, 11, 11, 2},
                                            {1, 2, 3, 2, 1}};
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        EXPECT_EQ(ShownAt(area, y + dy, x + dx), kSecond[dy + 2][dx + 2])
            << "offset " << dy << ", " << dx;
      }
    }
    ExpectQuietElsewhere(area, y - 2, x - 2, 5, 5);

    StepOnce(area);
    EXPECT_EQ(ShownAt(area, y, x), 23);
  }
}

struct BlockCase {
  const char* what;
  std::uint8_t centre;
  std::uint8_t neighbours;
  std::uint8_t expected;
};

// The rule's cases on one 3 x 3 block in a quiet field: the 16-bit sum (never
// cut to 8 bits), the cap at 255, the peak that drops to 0, the quiet cell
// that counts its non-zero neighbours.
TEST_P(Step, ARisingPeakOrQuietCellFollowsTheRule) {
  const BlockCase cases[] = {
      {"nine cells at 254: 296 capped", 254, 254, 255},
      {"200 among eight 100s: 1000 / 8 + 11", 200, 100, 136},
      {"100 among quiet cells: 100 / 8 + 11", 100, 0, 23},
      {"1 among quiet cells: the least a rising cell becomes", 1, 0, 11},
      {"254 among eight 255s", 254, 255, 255},
      {"a peak among 254s", 255, 254, 0},
      {"a peak among peaks", 255, 255, 0},
      {"a peak among quiet cells", 255, 0, 0},
      {"a quiet cell among eight 1s", 0, 1, 8},
      {"a quiet cell among eight peaks", 0, 255, 8},
      {"8 among eight 8s: 72 / 8 + 11", 8, 8, 20},
      {"7 among quiet cells: 7 / 8 + 11", 7, 0, 11},
      {"120 among eight 120s: 1080 / 8 + 11", 120, 120, 146},
      {"200 among eight 208s: 1864 / 8 + 11 = 244", 200, 208, 244},
      {"215 among eight 215s: 1935 / 8 + 11 = 252", 215, 215, 252},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    CellArea area = QuietArea();
    SetBlock(area, 40, 70, c.centre, c.neighbours);
    StepOnce(area);
    EXPECT_EQ(ShownAt(area, 40, 70), c.expected);
  }
}

// Sums on both sides of the cap: S / 8 + 11 reaches 255 at S = 1952.
TEST_P(Step, TheCapAt255StartsWhereTheSumReaches1952) {
  for (int extra = 0; extra <= 60; ++extra) {
    // centre 200, seven neighbours at 218 and one at 166 + extra
    CellArea area = QuietArea();
    SetBlock(area, 20, 30, 200, 218);
    ShownAt(area, 19, 29) = static_cast<std::uint8_t>(166 + extra);
    const int sum = 200 + 7 * 218 + 166 + extra;
    StepOnce(area);
    EXPECT_EQ(ShownAt(area, 20, 30), std::min(255, sum / 8 + 11)) << "sum " << sum;
  }
}

// A quiet cell counts the non-zero cells of its block, whatever their values.
TEST_P(Step, AQuietCellCountsItsNonZeroNeighbours) {
  constexpr int kOffsets[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                  {0, 1},   {1, -1}, {1, 0},  {1, 1}};
  for (int k = 0; k <= 8; ++k) {
    CellArea area = QuietArea();
    for (int i = 0; i < k; ++i) {
      ShownAt(area, 60 + kOffsets[i][0], 100 + kOffsets[i][1]) =
          static_cast<std::uint8_t>(i * 37 + 1);
    }
    StepOnce(area);
    EXPECT_EQ(ShownAt(area, 60, 100), k);
  }
}

// A seed on border row 0 (Y = 50) is read as the row above row 1.
TEST_P(Step, ACellOnTheTopBorderRowIsCountedByRowOne) {
  for (const int x : {1, 80, 158}) {
    CellArea area = QuietArea();
    ShownAt(area, 0, x) = 255;
    StepOnce(area);
    for (int c = 0; c < kGridWidth; ++c) {
      const bool counts = c >= x - 1 && c <= x + 1 && c >= 1 && c <= 158;
      EXPECT_EQ(ShownAt(area, 1, c), counts ? 1 : 0) << "seed column " << x << ", column " << c;
    }
    EXPECT_EQ(ShownAt(area, 0, x), 0);
    ExpectQuietElsewhere(area, 1, 0, 1, kGridWidth);
  }
}

// Non-zero cells on every border are read as neighbours but never written.
TEST_P(Step, BorderCellsEndAt0AndAreReadAsNeighbours) {
  CellArea area = QuietArea();
  for (int x = 0; x < kGridWidth; ++x) {
    ShownAt(area, 0, x) = 50;
    ShownAt(area, kGridHeight - 1, x) = 50;
  }
  for (int y = 0; y < kGridHeight; ++y) {
    ShownAt(area, y, 0) = 50;
    ShownAt(area, y, kGridWidth - 1) = 50;
  }
  StepOnce(area);
  ExpectBordersQuiet(area);
  EXPECT_EQ(ShownAt(area, 1, 1), 5);     // the corner's block: five border cells
  EXPECT_EQ(ShownAt(area, 1, 80), 3);    // three cells of row 0
  EXPECT_EQ(ShownAt(area, 50, 158), 3);  // three cells of column 159
  EXPECT_EQ(ShownAt(area, 98, 1), 5);
  EXPECT_EQ(ShownAt(area, 50, 80), 0);
}

// Work ends as a copy of the previous shown, whatever it held: a seed cell
// left in work has no effect.
TEST_P(Step, WorkEndsAsTheOldShownAndItsOldContentsDoNotMatter) {
  CellArea withSeedInWork = QuietArea();
  SetBlock(withSeedInWork, 30, 30, 100, 40);
  withSeedInWork.Work()[kGridWidth * 30 + 31] = 255;
  withSeedInWork.Work()[kGridWidth * 70 + 70] = 255;
  CellArea plain = withSeedInWork;
  std::ranges::fill(plain.Work(), std::uint8_t{0});
  const std::vector<std::uint8_t> before(withSeedInWork.Shown().begin(),
                                         withSeedInWork.Shown().end());

  StepOnce(withSeedInWork);
  StepOnce(plain);

  EXPECT_TRUE(std::ranges::equal(withSeedInWork.Work(), before));
  EXPECT_TRUE(std::ranges::equal(withSeedInWork.bytes, plain.bytes));
}

// On random fields, over many generations: borders stay 0, no cell is ever
// 9 or 10, a rising cell never becomes quiet and a peak always does.
TEST_P(Step, RandomFieldsKeepTheRulesInvariants) {
  std::mt19937 random(99);
  for (int field = 0; field < 20; ++field) {
    CellArea area;
    for (auto& c : area.bytes) c = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0);
    for (int g = 0; g < 30; ++g) {
      const std::vector<std::uint8_t> before(area.Shown().begin(), area.Shown().end());
      StepOnce(area);
      ExpectBordersQuiet(area);
      for (int y = 1; y < kGridHeight - 1; ++y) {
        for (int x = 1; x < kGridWidth - 1; ++x) {
          const std::uint8_t old = before[kGridWidth * y + x];
          const std::uint8_t now = ShownAt(area, y, x);
          ASSERT_TRUE(now != 9 && now != 10) << "row " << y << " column " << x;
          if (old == 255) {
            ASSERT_EQ(now, 0);
          } else if (old != 0) {
            ASSERT_GE(now, 11);
          } else {
            ASSERT_LE(now, 8);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, Step, ::testing::ValuesIn(AllStepVariants()),
                         [](const ::testing::TestParamInfo<StepVariant>& info) {
                           return info.param.name;
                         });

// The automaton steps with the variant the machine runs.
TEST(AutomatonStep, StepsItsOwnCellArea) {
  Automaton automaton;
  std::ranges::fill(automaton.Cells().bytes, std::uint8_t{0});
  automaton.Cells().Shown()[kGridWidth * 10 + 10] = 255;
  automaton.StepGeneration();
  EXPECT_EQ(automaton.Shown()[kGridWidth * 10 + 10], 0);
  EXPECT_EQ(automaton.Shown()[kGridWidth * 9 + 9], 1);
  EXPECT_EQ(automaton.Cells().Work()[kGridWidth * 10 + 10], 255);
}

#if defined(CELLWAVE_HAVE_X86_STEPS)
// Whether the processor tells (XGETBV with ECX 1, XINUSE) which register
// state is in use.
bool StateInUseKnown() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid_count(0xD, 1, &a, &b, &c, &d) != 0 && (a & 4) != 0;
}

// Whether the upper halves of the vector registers hold anything (XINUSE
// bit 2), which makes SSE code run after it slow.
bool UpperHalvesInUse() {
  unsigned low = 0;
  unsigned high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (low & 4) != 0;
}

TEST(AutomatonStep, TheAvx2StepLeavesTheUpperHalvesClean) {
  if (!CpuHasAvx2() || !StateInUseKnown()) GTEST_SKIP() << "no AVX2, or no XINUSE to read";
  CellArea area{};
  area.Shown()[kGridWidth * 10 + 10] = 255;
  StepGenerationAvx2(area);
  EXPECT_FALSE(UpperHalvesInUse());
}
#endif

}  // namespace
}  // namespace cellwave
