#include "tick_count.h"

#include <gtest/gtest.h>

namespace cellwave {
namespace {

struct TickCase {
  std::int64_t microseconds;
  std::uint32_t ticks;
};

class TicksSinceMidnightTest : public ::testing::TestWithParam<TickCase> {};

// Expected values worked out as floor(s * 1193182 / 65536) in exact fractions.
TEST_P(TicksSinceMidnightTest, CountsWholeTicks) {
  EXPECT_EQ(TicksSinceMidnight(GetParam().microseconds), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TicksSinceMidnightTest,
    ::testing::Values(TickCase{0, 0},                         // midnight
                      TickCase{54'925, 0},                    // the first tick is 54.9254 ms in
                      TickCase{54'926, 1},                    //
                      TickCase{1'000'000, 18},                // 18.2 ticks a second
                      TickCase{3'600'000'000, 65'543},        // 01:00, past the 16-bit wrap
                      TickCase{43'200'000'000, 786'521},      // noon
                      TickCase{86'399'990'000, 1'573'042},    // 23:59:59.99
                      TickCase{86'399'999'999, 1'573'042}));  // the last microsecond

TEST(TicksSinceMidnightTest, NeverDecreasesOverADay) {
  std::uint32_t previous = 0;
  for (std::int64_t us = 0; us < kMicrosecondsPerDay; us += 997'331) {
    const std::uint32_t ticks = TicksSinceMidnight(us);
    EXPECT_GE(ticks, previous);
    previous = ticks;
  }
}

}  // namespace
}  // namespace cellwave
