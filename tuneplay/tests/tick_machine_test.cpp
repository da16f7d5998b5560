#include "host/tick_machine.h"

#include <gtest/gtest.h>

#include "core/delay.h"

namespace tuneplay {
namespace {

// On the real clock the calibration counts the 110-pass units from the one in
// progress at the first tick to the one at the second, on the 1 us pass grid:
// 54,925 us / 110 us, so 500 or 501 of them, whatever else the machine does.
TEST(LinuxDelayMachine, CalibratesToOneTickOver55AndRestoresTheVector) {
  LinuxDelayMachine machine;
  const std::uint16_t offset = machine.ReadVectorWord(VectorWord::kOffset);
  const std::uint16_t segment = machine.ReadVectorWord(VectorWord::kSegment);
  Delay delay(machine);
  delay.DelayMs(0);
  EXPECT_TRUE(delay.UnitLoopCount() == 1000 || delay.UnitLoopCount() == 1002)
      << delay.UnitLoopCount();
  EXPECT_EQ(machine.ReadVectorWord(VectorWord::kOffset), offset);
  EXPECT_EQ(machine.ReadVectorWord(VectorWord::kSegment), segment);
  // Both calibration ticks went on to the BIOS's handler.
  EXPECT_GE(machine.Bios().Calls(), 2);
}

}  // namespace
}  // namespace tuneplay
