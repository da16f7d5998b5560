#include "frame_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace cellwave {
namespace {

// Twenty generations of 100 time steps each, shown on a terminal that takes
// `takes[i]` steps for the i-th frame sent (round and round): the
// generations whose pictures it is sent. The host asks at the start of each
// generation and whenever the terminal has taken all it was sent.
std::vector<int> Shown(const std::vector<int>& takes) {
  constexpr int kStepsAGeneration = 100;
  constexpr int kGenerations = 20;
  FrameGate gate;
  std::vector<int> shown;
  int busyUntil = 0;
  for (int step = 0; step < kGenerations * kStepsAGeneration; ++step) {
    if (step % kStepsAGeneration == 0) gate.NewGeneration();
    if (gate.SendNow(step >= busyUntil)) {
      busyUntil = step + takes[shown.size() % takes.size()];
      shown.push_back(step / kStepsAGeneration);
    }
  }
  return shown;
}

TEST(FrameGate, AsManyFramesAsTheTerminalTakesEvenlySpread) {
  struct Case {
    const char* what;
    std::vector<int> takes;
    std::vector<int> shown;
  };
  const std::vector<int> all = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const Case cases[] = {
      {"half the time", {50}, all},
      {"all of the time", {100}, all},
      {"one frame in four late", {90, 90, 130, 90}, all},
      {"now and then a frame late, by 40 %", {60, 60, 60, 140}, all},
      {"twice the time", {200}, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
      {"three times", {300}, {0, 3, 6, 9, 12, 15, 18}},
      {"one and a half times", {150}, {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19}},
      {"a tenth more than the time",
       {110},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.takes), c.shown) << c.what;
}

TEST(FrameGate, OnePictureAGenerationAtMost) {
  FrameGate gate;
  EXPECT_FALSE(gate.SendNow(true)) << "before the first generation";
  gate.NewGeneration();
  EXPECT_FALSE(gate.SendNow(false)) << "while the terminal is busy";
  EXPECT_TRUE(gate.SendNow(true));
  EXPECT_FALSE(gate.SendNow(true)) << "the same picture twice";
  gate.NewGeneration();
  gate.NewGeneration();
  EXPECT_TRUE(gate.SendNow(true));
  EXPECT_FALSE(gate.SendNow(true)) << "two generations waiting make one picture";
}

}  // namespace
}  // namespace cellwave
