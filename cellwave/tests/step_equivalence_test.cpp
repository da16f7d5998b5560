// The fast steps against the literal per-cell step: the whole CellArea (work
// and shown) must come out bit-identical, over long runs from seeded fields
// and on random fields whose border cells are not 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/cell_area.h"
#include "core/step.h"
#include "testing/reference_step.h"
#include "tests/step_variants.h"

namespace cellwave {
namespace {

using testing::FastStepVariants;
using testing::StepVariant;

// The first byte where two areas differ, as a readable place, or "".
std::string FirstDifference(const CellArea& expected, const CellArea& actual) {
  for (int i = 0; i < kCellAreaBytes; ++i) {
    if (expected.bytes[i] != actual.bytes[i]) {
      const int cell = i % kGridBytes;
      return std::string(i < kGridBytes ? "work" : "shown") + " row " +
             std::to_string(cell / kGridWidth) + " column " + std::to_string(cell % kGridWidth) +
             ": expected " + std::to_string(expected.bytes[i]) + ", got " +
             std::to_string(actual.bytes[i]);
    }
  }
  return "";
}

TEST(StepEquivalence, TheMachineRunsTheVariantItReports) {
  const std::string name = StepVariantName();
#if defined(CELLWAVE_HAVE_X86_STEPS)
  EXPECT_EQ(name, CpuHasAvx2() ? "avx2" : "sse2");
#else
  EXPECT_EQ(name, "portable");
#endif
}

class SeededRun : public ::testing::TestWithParam<std::uint16_t> {};

// Thousands of generations from the seeds of one start value, compared after
// every step.
TEST_P(SeededRun, EveryVariantMatchesTheLiteralStepForThousandsOfGenerations) {
  constexpr int kGenerations = 2000;
  Automaton seeded;
  seeded.InitRandom(GetParam());
  seeded.PlaceSeeds();
  CellArea expected = seeded.Cells();
  const std::vector<StepVariant> variants = FastStepVariants();
  std::vector<CellArea> actual(variants.size(), expected);
  for (int g = 1; g <= kGenerations; ++g) {
    ReferenceStepGeneration(expected);
    for (std::size_t v = 0; v < variants.size(); ++v) {
      variants[v].step(actual[v]);
      const std::string difference = FirstDifference(expected, actual[v]);
      ASSERT_EQ(difference, "") << variants[v].name << ", generation " << g;
    }
  }
}

// Start values spread over the 16-bit range, 0 and 65535 among them.
INSTANTIATE_TEST_SUITE_P(StartValues, SeededRun,
                         ::testing::Values(0, 1, 2, 7, 99, 1234, 4096, 13849, 20000, 31337, 32768,
                                           40000, 50505, 60000, 65534, 65535));

// Random contents for every byte of both grids, borders included, with a mix
// of the values the rule treats apart: 0, 255, values near them, and any.
void FillRandom(CellArea& area, std::mt19937& random, int flavour) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  for (auto& cell : area.bytes) {
    const int p = percent(random);
    switch (flavour) {
      case 0:  // any value
        cell = static_cast<std::uint8_t>(byte(random));
        break;
      case 1:  // mostly quiet, some peaks and rising cells
        cell = static_cast<std::uint8_t>(p < 70 ? 0 : p < 80 ? 255 : byte(random));
        break;
      case 2:  // high values: the 16-bit sums and the cap at 255
        cell = static_cast<std::uint8_t>(p < 40 ? 254 : p < 60 ? 255 : 200 + byte(random) % 56);
        break;
      default:  // 0, 1, 254 and 255 only
        cell = static_cast<std::uint8_t>(p < 25 ? 0 : p < 50 ? 1 : p < 75 ? 254 : 255);
        break;
    }
  }
}

TEST(StepEquivalence, EveryVariantMatchesTheLiteralStepOnRandomFieldsWithNonZeroBorders) {
  constexpr int kFields = 400;
  constexpr int kStepsEach = 3;  // the first from the raw field, then on
  std::mt19937 random(20240611);
  const std::vector<StepVariant> variants = FastStepVariants();
  for (int f = 0; f < kFields; ++f) {
    CellArea expected;
    FillRandom(expected, random, f % 4);
    std::vector<CellArea> actual(variants.size(), expected);
    for (int s = 1; s <= kStepsEach; ++s) {
      ReferenceStepGeneration(expected);
      for (std::size_t v = 0; v < variants.size(); ++v) {
        variants[v].step(actual[v]);
        const std::string difference = FirstDifference(expected, actual[v]);
        ASSERT_EQ(difference, "") << variants[v].name << ", field " << f << ", step " << s;
      }
    }
  }
}

}  // namespace
}  // namespace cellwave
