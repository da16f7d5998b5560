#include "sound/pc_speaker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuneplay::sound {
namespace {

// One count = one unit of time, so positions count PIT clocks.
class PcSpeakerTest : public ::testing::Test {
 protected:
  PcSpeaker speaker{1.0};

  int Out(double at, std::uint16_t port, std::uint8_t value) {
    return speaker.Write(at, port, value);
  }
  void Load(double at, std::uint32_t divisor) {
    Out(at, 0x43, 0xB6);
    Out(at, 0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    Out(at, 0x42, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
  }
};

TEST_F(PcSpeakerTest, ModeByteAndCountAloneMakeNoSound) {
  Load(0, 1140);
  EXPECT_EQ(speaker.Count(), 1140u);
  EXPECT_FALSE(speaker.Counting());
  EXPECT_TRUE(speaker.Output());  // mode 3 sets the output high
  EXPECT_EQ(speaker.Level(), 0);
  EXPECT_TRUE(std::isinf(speaker.NextTransition()));
}

TEST_F(PcSpeakerTest, BothGateBitsStartTheSquareWaveHighAtTheWrite) {
  Load(0, 1140);
  EXPECT_EQ(Out(100.25, 0x61, 0x33), +1);
  EXPECT_EQ(speaker.Level(), 1);
  EXPECT_TRUE(speaker.Counting());
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 100.25 + 570);
  EXPECT_EQ(speaker.TakeTransition(), -1);
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 100.25 + 1140);
  EXPECT_EQ(speaker.TakeTransition(), +1);
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 100.25 + 1140 + 570);
  // Switching off: both bits clear, the speaker falls silent at the write.
  EXPECT_EQ(Out(2000, 0x61, 0x30), -1);
  EXPECT_FALSE(speaker.Counting());
  EXPECT_EQ(speaker.Level(), 0);
}

TEST_F(PcSpeakerTest, SwitchingOffInALowHalfChangesNothingAudible) {
  Load(0, 1000);
  Out(0, 0x61, 0x03);
  speaker.TakeTransition();  // falls at 500
  EXPECT_EQ(Out(700, 0x61, 0x00), 0);
  EXPECT_EQ(speaker.Level(), 0);
}

TEST_F(PcSpeakerTest, DivisorZeroCountsAs65536) {
  Load(0, 0);
  EXPECT_EQ(speaker.Count(), 65536u);
  Out(0, 0x61, 0x03);
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 32768);
  speaker.TakeTransition();
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 65536);
}

TEST_F(PcSpeakerTest, OddDivisorIsHighOneCountLonger) {
  Load(0, 5);
  Out(0, 0x61, 0x03);
  const double expected[] = {3, 5, 8, 10, 13, 15};
  for (double at : expected) {
    EXPECT_DOUBLE_EQ(speaker.NextTransition(), at);
    speaker.TakeTransition();
  }
}

TEST_F(PcSpeakerTest, CountIsLoadedByTheHighByteAfterTheLowByte) {
  Out(0, 0x43, 0xB6);
  Out(0, 0x42, 0x34);
  EXPECT_EQ(speaker.Count(), 0u);  // low byte alone: nothing loaded yet
  Out(0, 0x42, 0x12);
  EXPECT_EQ(speaker.Count(), 0x1234u);
  // The next pair again starts with the low byte.
  Out(0, 0x42, 0x78);
  Out(0, 0x42, 0x02);
  EXPECT_EQ(speaker.Count(), 0x0278u);
}

TEST_F(PcSpeakerTest, ControlWordStartsTheByteOrderAfresh) {
  Out(0, 0x43, 0xB6);
  Out(0, 0x42, 0x34);  // a low byte whose high byte never comes
  Out(0, 0x43, 0xB6);
  Out(0, 0x42, 0x12);
  Out(0, 0x42, 0x00);
  EXPECT_EQ(speaker.Count(), 0x0012u);
}

TEST_F(PcSpeakerTest, SingleByteAccessModes) {
  Out(0, 0x43, 0x96);  // channel 2, low byte only, mode 3
  Out(0, 0x42, 0x40);
  EXPECT_EQ(speaker.Count(), 0x40u);
  Out(0, 0x43, 0xA6);  // high byte only
  Out(0, 0x42, 0x02);
  EXPECT_EQ(speaker.Count(), 0x200u);
}

TEST_F(PcSpeakerTest, OtherChannelsAndLatchCommandsLeaveChannel2Alone) {
  Out(0, 0x43, 0xB6);
  Out(0, 0x42, 0x34);
  Out(0, 0x43, 0x36);  // channel 0
  Out(0, 0x43, 0x76);  // channel 1
  Out(0, 0x43, 0x80);  // latch channel 2
  Out(0, 0x42, 0x12);
  EXPECT_EQ(speaker.Count(), 0x1234u);
  EXPECT_EQ(speaker.Mode(), 3);
}

TEST_F(PcSpeakerTest, DataBitAloneHoldsTheSpeakerAtTheHighOutput) {
  Load(0, 1140);
  EXPECT_EQ(Out(10, 0x61, 0x02), +1);  // gate closed: output high, no wave
  EXPECT_FALSE(speaker.Counting());
  EXPECT_EQ(Out(20, 0x61, 0x00), -1);
}

TEST_F(PcSpeakerTest, GateAloneRunsTheWaveSilently) {
  Load(0, 100);
  EXPECT_EQ(Out(0, 0x61, 0x01), 0);
  EXPECT_TRUE(speaker.Counting());
  EXPECT_EQ(speaker.TakeTransition(), 0);
  EXPECT_FALSE(speaker.Output());
  // The data bit now lets the low output through: still silent, until the
  // output rises.
  EXPECT_EQ(Out(60, 0x61, 0x03), 0);
  EXPECT_EQ(speaker.TakeTransition(), +1);
}

TEST_F(PcSpeakerTest, ClosedGateForcesHighAndReopeningRestartsThePhase) {
  Load(0, 100);
  Out(0, 0x61, 0x03);
  speaker.TakeTransition();            // low from 50
  EXPECT_EQ(Out(70, 0x61, 0x02), +1);  // gate closed in the low half: output high
  EXPECT_TRUE(speaker.Output());
  EXPECT_FALSE(speaker.Counting());
  EXPECT_EQ(Out(80, 0x61, 0x00), -1);
  // Reopened: the wave starts again with a whole high half.
  EXPECT_EQ(Out(1000.5, 0x61, 0x03), +1);
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 1050.5);
}

TEST_F(PcSpeakerTest, NewCountWhileRunningTakesOverAtTheEndOfTheHalfCycle) {
  Load(0, 100);
  Out(0, 0x61, 0x03);
  Out(10, 0x42, 200 & 0xFF);  // no control word: a new count for the running wave
  Out(10, 0x42, 0);
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 50);  // the current half ends as it was
  speaker.TakeTransition();
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 150);  // then halves of 100
  speaker.TakeTransition();
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 250);
}

TEST_F(PcSpeakerTest, ControlWordStopsTheCounterUntilTheNextCount) {
  Load(0, 100);
  Out(0, 0x61, 0x03);
  speaker.TakeTransition();            // low
  EXPECT_EQ(Out(60, 0x43, 0xB6), +1);  // output set high, counter stopped
  EXPECT_FALSE(speaker.Counting());
  Out(70, 0x42, 10);
  EXPECT_FALSE(speaker.Counting());
  Out(80, 0x42, 0);  // count complete with the gate open: starts at once
  EXPECT_TRUE(speaker.Counting());
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 85);
}

TEST_F(PcSpeakerTest, CountOfOneHoldsTheOutputHigh) {
  Load(0, 1);
  Out(0, 0x61, 0x03);
  EXPECT_EQ(speaker.Level(), 1);
  EXPECT_FALSE(speaker.Counting());
}

TEST_F(PcSpeakerTest, RateGeneratorIsLowForOneCount) {
  Out(0, 0x43, 0xB4);  // channel 2, low then high byte, mode 2
  Out(0, 0x42, 10);
  Out(0, 0x42, 0);
  Out(0, 0x61, 0x03);
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 9);
  speaker.TakeTransition();
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 10);
  speaker.TakeTransition();
  EXPECT_DOUBLE_EQ(speaker.NextTransition(), 19);
}

TEST_F(PcSpeakerTest, BcdCounts) {
  Out(0, 0x43, 0xB7);  // mode 3, BCD
  Out(0, 0x42, 0x00);
  Out(0, 0x42, 0x10);
  EXPECT_EQ(speaker.Count(), 1000u);
  Out(0, 0x42, 0x00);
  Out(0, 0x42, 0x00);
  EXPECT_EQ(speaker.Count(), 10000u);
}

TEST_F(PcSpeakerTest, OtherBitsOfPort61hDoNotMatter) {
  Load(0, 100);
  EXPECT_EQ(Out(0, 0x61, 0xFC), 0);  // all but the two speaker bits
  EXPECT_FALSE(speaker.Counting());
  EXPECT_EQ(Out(0, 0x61, 0xFF), +1);
}

TEST_F(PcSpeakerTest, EveryNoteOfThePlayerStartsAtTheSamePhase) {
  // The player's sequence: B6h, low, high, speaker on; later speaker off.
  for (double start : {0.0, 1234.5, 98765.25}) {
    Load(start, 2280);
    EXPECT_EQ(Out(start, 0x61, 0x33), +1);
    EXPECT_DOUBLE_EQ(speaker.NextTransition(), start + 1140);
    speaker.TakeTransition();
    Out(start + 2000, 0x61, 0x30);
  }
}

}  // namespace
}  // namespace tuneplay::sound
