#include "host/tick_machine.h"

#include <gtest/gtest.h>
#include <time.h>

#include "core/delay.h"
#include "core/player.h"
#include "host/steady_clock.h"
#include "vm/virtual_machine.h"

namespace tuneplay {
namespace {

// The calibration counts the 110-pass units from the one in progress at the
// first tick to the one at the second, on the machine's own 50 ns passes:
// 54,925.4 us / 5.5 us, so 9987 or 9988 of them, in whatever phase the tick
// is; the unit is then one tick / 55 within 0.02 %.
TEST(LinuxDelayMachine, CalibratesToOneTickOver55AndRestoresTheVector) {
  LinuxDelayMachine machine;
  const std::uint16_t offset = machine.ReadVectorWord(VectorWord::kOffset);
  const std::uint16_t segment = machine.ReadVectorWord(VectorWord::kSegment);
  Delay delay(machine);
  delay.DelayMs(0);
  EXPECT_TRUE(delay.UnitLoopCount() == 19974 || delay.UnitLoopCount() == 19976)
      << delay.UnitLoopCount();
  const double unitNs = static_cast<double>(delay.UnitLoopCount() * LinuxDelayMachine::kPassNs);
  EXPECT_NEAR(unitNs / (kTickPeriodNs / 55), 1.0, 0.0002);
  // One to two ticks, on the machine's clock.
  EXPECT_GE(machine.ClockNs(), TickMomentNs(1));
  EXPECT_LE(machine.ClockNs(), TickMomentNs(2) + 110 * LinuxDelayMachine::kPassNs);
  EXPECT_EQ(machine.ReadVectorWord(VectorWord::kOffset), offset);
  EXPECT_EQ(machine.ReadVectorWord(VectorWord::kSegment), segment);
  // Both calibration ticks went on to the BIOS's handler.
  EXPECT_GE(machine.Bios().Calls(), 2);
}

TEST(LinuxDelayMachine, PassesCostNoTimeUntilTheHostCatchesUp) {
  LinuxDelayMachine machine;
  const std::int64_t made = SteadyNowNs();
  Delay delay(machine);
  delay.DelayMs(0);
  const std::int64_t calibrated = machine.ClockNs();
  for (int i = 0; i < 300; ++i) delay.DelayMs(1000);
  EXPECT_EQ(machine.ClockNs() - calibrated,
            300'000LL * delay.UnitLoopCount() * LinuxDelayMachine::kPassNs);
  // Five minutes of the machine's time ran in far less of the host's.
  EXPECT_LT(SteadyNowNs() - made, 2'000'000'000);
}

TEST(LinuxDelayMachine, AHostFarBehindLeavesTheTimeOutThenWaitsForTheMachine) {
  LinuxDelayMachine machine;
  Delay delay(machine);
  delay.DelayMs(0);
  machine.CatchUp();
  // The host stands still for longer than it would catch up on.
  const timespec pause{0, 2 * LinuxDelayMachine::kLongestCatchUpNs};
  nanosleep(&pause, nullptr);
  const std::int64_t catching = SteadyNowNs();
  const std::int64_t due = machine.CatchUp();
  // Left out on the 125 us grid, short of the whole by less than a step.
  EXPECT_GE(due, catching - 125'000);
  EXPECT_EQ((due - machine.ClockNs()) % 125'000, 0);
  EXPECT_LE(due, SteadyNowNs());

  // A fifth of a second more is waited for, counted from that moment.
  delay.DelayMs(200);
  const std::int64_t later = machine.CatchUp();
  EXPECT_EQ(later - due, 200LL * delay.UnitLoopCount() * LinuxDelayMachine::kPassNs);
  EXPECT_GE(SteadyNowNs(), later);
}

TEST(PaceFor, SleepsWhenAheadGoesOnWhenALittleBehindLeavesOutALongStop) {
  struct Case {
    std::int64_t aheadNs;
    std::int64_t leadNs;
    Pace pace;
  };
  const Case cases[] = {
      {1'000'000'000, 0, Pace::kSleep},
      {1, 0, Pace::kSleep},
      {0, 0, Pace::kOnTime},
      {-1, 0, Pace::kOnTime},
      {-49'999'999, 0, Pace::kOnTime},
      {-50'000'000, 0, Pace::kOnTime},
      {-50'000'001, 0, Pace::kLeaveOut},
      {-3'000'000'000, 0, Pace::kLeaveOut},
      // With a lead of 100 ms: ahead by up to half as much again is on time;
      // behind is as without one.
      {150'000'001, 100'000'000, Pace::kSleep},
      {150'000'000, 100'000'000, Pace::kOnTime},
      {1, 100'000'000, Pace::kOnTime},
      {-50'000'000, 100'000'000, Pace::kOnTime},
      {-50'000'001, 100'000'000, Pace::kLeaveOut},
  };
  for (const Case& c : cases) EXPECT_EQ(PaceFor(c.aheadNs, c.leadNs), c.pace) << c.aheadNs;
}

// With the tick's phase fixed, the live machine runs the delay exactly as
// the virtual PC that renders files does: the same calibration, the same
// moment for every wait's end.
TEST(LinuxDelayMachine, KeepsTheVirtualPcsClockWhenTheTickPhaseIsFixed) {
  for (const std::int64_t firstTickNs : {1LL, 20'000'000LL, 54'925'401LL}) {
    LinuxDelayMachine live(firstTickNs);
    VirtualMachine rendering(VirtualMachine::Options{.firstTickNs = firstTickNs});
    Delay liveDelay(live);
    Delay renderingDelay(rendering);
    for (const std::uint16_t units : {0, 66, 1, 22, 1000}) {
      liveDelay.DelayMs(units);
      renderingDelay.DelayMs(units);
      EXPECT_EQ(live.ClockNs(), rendering.NowNs()) << firstTickNs << " " << units;
    }
    EXPECT_EQ(liveDelay.UnitLoopCount(), renderingDelay.UnitLoopCount());
  }
}

TEST(LinuxDelayMachine, StartsOnTheSampleGrid) {
  LinuxDelayMachine machine;
  EXPECT_EQ(machine.CatchUp() % 125'000, 0);
}

TEST(FirstTickFromText, TakesNanosecondsWithinOneTickPeriod) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ns;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},  {"", std::nullopt},         {"1", 1},
      {"54925401", 54'925'401}, {"54925402", std::nullopt}, {"0", std::nullopt},
      {"-5", std::nullopt},     {"12ms", std::nullopt},     {" 12", std::nullopt},
      {"30000000", 30'000'000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstTickFromText(c.text), c.ns) << (c.text ? c.text : "null");
}

}  // namespace
}  // namespace tuneplay
