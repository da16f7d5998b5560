#include "core/delay.h"

#include <gtest/gtest.h>

#include "vm/virtual_machine.h"

namespace tuneplay {
namespace {

constexpr std::int64_t kPassNs = 1000;
constexpr std::int64_t kCalibrationUnitNs = kPassNs * Delay::kCalibrationPasses;

// The calibration unit in which a moment falls (1-based: the first unit
// ends at one unit length).
std::int64_t UnitOf(std::int64_t momentNs) {
  return (momentNs + kCalibrationUnitNs - 1) / kCalibrationUnitNs;
}

VirtualMachine::Options Phase(std::int64_t firstTickNs) {
  return {.passCostNs = kPassNs, .firstTickNs = firstTickNs};
}

TEST(DelayMs, FirstCallWithZeroCalibratesAndWaitsNoFurther) {
  VirtualMachine machine(Phase(TickMomentNs(1)));
  Delay delay(machine);
  delay.DelayMs(0);
  EXPECT_TRUE(delay.Calibrated());
  // Both ticks were needed; the call ended with the unit the second fell in.
  const std::int64_t secondTick = TickMomentNs(2);
  EXPECT_EQ(machine.NowNs(), UnitOf(secondTick) * kCalibrationUnitNs);
}

class CalibrationPhase : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(CalibrationPhase, CountsOnlyFromTheFirstTickAndLastsOneToTwoTicks) {
  const std::int64_t firstTick = GetParam();
  const std::int64_t secondTick = firstTick + TickMomentNs(1);
  VirtualMachine machine(Phase(firstTick));
  Delay delay(machine);
  delay.DelayMs(0);
  // The counter restarts at the first tick; the unit in progress then and the
  // one the second tick falls in both count.
  const std::int64_t counted = UnitOf(secondTick) - UnitOf(firstTick) + 1;
  EXPECT_EQ(delay.UnitLoopCount(), 2 * counted);
  EXPECT_GE(machine.NowNs(), TickMomentNs(1));
  EXPECT_LE(machine.NowNs(), TickMomentNs(2) + kCalibrationUnitNs);
  // The unit is one tick / 55 within the counting's granularity.
  const double unitNs = static_cast<double>(delay.UnitLoopCount() * kPassNs);
  EXPECT_NEAR(unitNs / (kTickPeriodNs / 55), 1.0, 0.005);
}

INSTANTIATE_TEST_SUITE_P(WhereTheFirstTickFalls, CalibrationPhase,
                         ::testing::Values(1, 10'000'000, 50'000'000, TickMomentNs(1)));

TEST(DelayMs, WaitsUpTo1000Units) {
  struct Case {
    std::uint16_t asked;
    std::int64_t units;
  };
  for (const Case c :
       {Case{1, 1}, Case{999, 999}, Case{1000, 1000}, Case{1001, 1000}, Case{65535, 1000}}) {
    VirtualMachine machine;
    Delay delay(machine);
    delay.DelayMs(0);
    const std::int64_t before = machine.Passes();
    delay.DelayMs(c.asked);
    EXPECT_EQ(machine.Passes() - before, c.units * delay.UnitLoopCount()) << c.asked;
  }
}

TEST(DelayMs, FirstCallWithUnitsCalibratesThenWaitsThem) {
  VirtualMachine calibrateOnly;
  Delay reference(calibrateOnly);
  reference.DelayMs(0);

  VirtualMachine machine;
  Delay delay(machine);
  delay.DelayMs(22);
  EXPECT_EQ(machine.Passes(), calibrateOnly.Passes() + 22 * delay.UnitLoopCount());
}

TEST(CalibrateDelay, RestoresTheVectorAndChainsBothTicks) {
  VirtualMachine machine;
  const std::uint16_t offset = machine.ReadVectorWord(VectorWord::kOffset);
  const std::uint16_t segment = machine.ReadVectorWord(VectorWord::kSegment);
  Delay delay(machine);
  delay.DelayMs(5);

  EXPECT_EQ(machine.ReadVectorWord(VectorWord::kOffset), offset);
  EXPECT_EQ(machine.ReadVectorWord(VectorWord::kSegment), segment);
  ASSERT_EQ(machine.Ticks().size(), 2u);
  EXPECT_EQ(machine.Ticks()[0].entered, Delay::kFirstTickHandler);
  EXPECT_EQ(machine.Ticks()[1].entered, Delay::kSecondTickHandler);
  // The previous handler ran on both ticks, through the chain.
  EXPECT_EQ(machine.Bios().Calls(), 2);
  // Two words in, the handler's one word, two words back; never with a tick
  // able to come in between.
  EXPECT_EQ(machine.VectorWrites(), 5);
  EXPECT_EQ(machine.VectorWritesWithInterruptsOn(), 0);
}

TEST(DelayMs, LaterCallsLeaveTheVectorAlone) {
  VirtualMachine machine;
  Delay delay(machine);
  delay.DelayMs(0);
  const int writes = machine.VectorWrites();
  const std::uint16_t unit = delay.UnitLoopCount();
  for (int i = 0; i < 200; ++i) delay.DelayMs(1000);
  EXPECT_EQ(machine.VectorWrites(), writes);
  EXPECT_EQ(delay.UnitLoopCount(), unit);
  // Ticks kept coming, straight to the previous handler.
  EXPECT_GT(machine.Ticks().size(), 3000u);
  EXPECT_EQ(machine.Ticks().back().entered, BiosTickHandler::kAddress);
  EXPECT_EQ(machine.Bios().Calls(), static_cast<int>(machine.Ticks().size()));
}

}  // namespace
}  // namespace tuneplay
