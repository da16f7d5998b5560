// The program's run against the fake platform.
#include "core/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/cell_area.h"
#include "core/palette.h"
#include "tests/fake_platform.h"

namespace cellwave {
namespace {

using testing::FakePlatform;
using Call = FakePlatform::Call;

// The generations 1 to `count` an automaton started at `tick` shows.
std::vector<std::array<std::uint8_t, kGridBytes>> Generations(std::uint16_t tick, int count) {
  // Does by hand what the run is expected to do: fill from the tick, place the seeds, then step
  // before each picture. So element 0 is generation 1, and the starting field is left out.
  Automaton automaton;
  automaton.InitRandom(tick);
  automaton.PlaceSeeds();
  std::vector<std::array<std::uint8_t, kGridBytes>> generations;
  for (int g = 0; g < count; ++g) {
    automaton.StepGeneration();
    // Each field is copied out because the next step changes what the automaton shows.
    auto& field = generations.emplace_back();
    std::ranges::copy(automaton.Shown(), field.begin());
  }
  return generations;
}

// A platform on which a key comes after `frames` frames.
FakePlatform KeyAfter(int frames, std::uint16_t tick = 0) {
  FakePlatform platform;
  platform.tickCount = tick;
  // Needs at least one frame, since 0 would turn the count into a huge size. For 3 frames the
  // answers are false, false, true.
  platform.keyWaitingAnswers.assign(static_cast<std::size_t>(frames - 1), false);
  platform.keyWaitingAnswers.push_back(true);
  return platform;
}

TEST(ProgramRun, GoesThroughItsStepsInOrderAndEndsWithExitCode0) {
  FakePlatform platform = KeyAfter(3);
  // Qualified because a plain Run in a test body would find the private member of gtest's Test
  // class.
  cellwave::Run(platform);

  std::vector<Call> expected = {Call::ReadTickCount, Call::SetVideoMode};
  for (int i = 0; i < kPaletteEntries; ++i) {
    expected.insert(expected.end(), {Call::WriteDacIndex, Call::WriteDacData, Call::WriteDacData,
                                     Call::WriteDacData});
  }
  for (int frame = 0; frame < 3; ++frame)
    expected.insert(expected.end(), {Call::Frame, Call::KeyWaiting});
  expected.insert(expected.end(), {Call::TakeKey, Call::SetVideoMode, Call::Exit});

  std::vector<Call> calls;
  for (const auto& event : platform.events) calls.push_back(event.call);
  EXPECT_EQ(calls, expected);
  // These positions follow from the order checked above: the mode switches come second and second
  // to last.
  EXPECT_EQ(platform.events[1].value, kGraphicsMode);
  EXPECT_EQ(platform.events[platform.events.size() - 2].value, kTextMode);
  EXPECT_TRUE(platform.exited);
  EXPECT_EQ(platform.exitCode, 0);
  EXPECT_EQ(platform.callsAfterExit, 0);
}

TEST(ProgramRun, LoadsThePaletteAfterTheModeSwitch) {
  FakePlatform platform = KeyAfter(1);
  cellwave::Run(platform);
  // FirstIndexOf gives -1 for a call never made, so a run that loads no palette fails here too.
  EXPECT_GT(platform.FirstIndexOf(Call::WriteDacIndex), platform.FirstIndexOf(Call::SetVideoMode));
  for (int i = 0; i < kPaletteEntries; ++i) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(platform.dac.Levels()[i][c], kPalette[3 * i + c]) << "entry " << i;
    }
  }
}

TEST(ProgramRun, AKeyAlreadyWaitingGivesExactlyOneGeneration) {
  // The first answer is already true, yet one field must appear: the run steps and draws before it
  // asks for a key.
  FakePlatform platform = KeyAfter(1, 1234);
  cellwave::Run(platform);
  EXPECT_EQ(platform.Count(Call::KeyWaiting), 1);
  EXPECT_EQ(platform.Count(Call::TakeKey), 1);
  ASSERT_EQ(platform.shownFields.size(), 1u);
  EXPECT_EQ(platform.shownFields[0], Generations(1234, 1)[0]);
  EXPECT_EQ(platform.exitCode, 0);
}

// Each frame shows the next generation of the automaton seeded with the
// tick count, whatever the tick count.
TEST(ProgramRun, ShowsOneGenerationAfterAnotherFromTheTickCount) {
  for (const std::uint16_t tick : {0, 1, 1234, 65535}) {
    FakePlatform platform = KeyAfter(12, tick);
    cellwave::Run(platform);
    const auto expected = Generations(tick, 12);
    // Stops the test on a wrong number of frames, before the loop indexes both lists.
    ASSERT_EQ(platform.shownFields.size(), expected.size());
    for (std::size_t g = 0; g < expected.size(); ++g) {
      EXPECT_EQ(platform.shownFields[g], expected[g])
          << "tick " << tick << ", generation " << g + 1;
    }
  }
}

TEST(ProgramRun, OfSeveralKeysWaitingTakesOnlyOne) {
  FakePlatform platform = KeyAfter(2);
  // keysTaken counts TakeKey calls, so a run that drained the queue would give 3.
  platform.keys = {0x1E61, 0x3062, 0x2E63};
  cellwave::Run(platform);
  EXPECT_EQ(platform.keysTaken, 1);
  EXPECT_EQ(platform.exitCode, 0);
}

// With the frame poisoned at the mode switch, every byte the program writes
// shows: only the 160 x 100 block, whose outermost rows and columns stay 0.
TEST(ProgramRun, WritesNothingOutsideTheFieldAndKeepsItsBorderBlack) {
  FakePlatform platform = KeyAfter(30, 777);
  // Without this the frame would start at 0, and a stray write of 0 outside the field would go
  // unseen.
  platform.poisonOnGraphicsMode = true;
  cellwave::Run(platform);
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int column = 0; column < kScreenWidth; ++column) {
      // The field is centred: (200 - 100) / 2 = 50 rows down and (320 - 160) / 2 = 80 columns in.
      const bool inField = row >= 50 && row < 150 && column >= 80 && column < 240;
      if (!inField) {
        ASSERT_EQ(platform.frame[kScreenWidth * row + column], FakePlatform::kUntouched)
            << "screen row " << row << " column " << column;
      }
    }
  }
  // The copies cover all 30 generations, where the frame itself holds just the last one drawn.
  for (const auto& field : platform.shownFields) {
    for (int x = 0; x < kGridWidth; ++x) {
      ASSERT_EQ(field[x], 0);
      ASSERT_EQ(field[kGridWidth * (kGridHeight - 1) + x], 0);
    }
    for (int y = 0; y < kGridHeight; ++y) {
      ASSERT_EQ(field[kGridWidth * y], 0);
      ASSERT_EQ(field[kGridWidth * y + kGridWidth - 1], 0);
    }
  }
}

// The frame is left alone until the mode switch.
TEST(ProgramRun, TouchesTheFrameOnlyAfterTheModeSwitchAndThePalette) {
  FakePlatform platform = KeyAfter(1);
  cellwave::Run(platform);
  int lastDacWrite = -1;
  for (std::size_t i = 0; i < platform.events.size(); ++i) {
    // Overwritten at each level write, so it ends as the position of the last one.
    if (platform.events[i].call == Call::WriteDacData) lastDacWrite = static_cast<int>(i);
  }
  EXPECT_GT(platform.FirstIndexOf(Call::Frame), lastDacWrite);
}

}  // namespace
}  // namespace cellwave
