#pragma once

#include <cstdint>

#include "core/delay_machine.h"
#include "core/tick_vector.h"

namespace tuneplay {

// The delay's machine on Linux, paced by the steady clock (CLOCK_MONOTONIC).
//
// The timer ticks at the moments k x 65,536 / 1,193,182 s after the machine
// was made. As a processor takes an interrupt between two instructions, a
// tick that has come is taken at the next machine operation (a loop pass or
// a vector or interrupt-flag access) and enters the code the user-tick
// vector points at, which at first is the BIOS's bare return; while
// interrupts are off it waits until they are on again. A tick thread would
// wake late by a varying amount, several ms on a busy machine, and the
// calibration measures the time between two ticks.
//
// One loop pass waits until the clock reaches the previous pass's end plus
// 1 us, and a tick is taken at the first pass that ends at or after its
// moment. The passes are thus paced by the clock, not by the processor's
// speed, which changes under load: the calibration counts 500 or 501 units
// of 110 us between two ticks (54,925 us apart; the unit in progress at each
// tick counts), far inside 16 bits, and the unit of 1000 or 1002 passes then
// lasts one tick / 55 within 0.4 % whatever the clock rate. As each pass ends at a deadline, the
// little time spent between passes (port writes, the key test) and a time slice lost to another
// process are made up by the next passes instead of adding up; only after a gap longer than 50 ms
// (the title written, the process stopped) does the pacing start afresh.
class LinuxDelayMachine : public DelayMachine {
 public:
  static constexpr std::int64_t kPassStepNs = 1000;
  static constexpr std::int64_t kLongestCatchUpNs = 50'000'000;

  LinuxDelayMachine();

  std::uint16_t ReadVectorWord(VectorWord word) override;
  void WriteVectorWord(VectorWord word, std::uint16_t value) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  void PlaceCode(FarPointer at, TickCode& code) override { vector_.Place(at, code); }
  void JumpFar(FarPointer to) override { vector_.Enter(to); }
  void LoopPass() override;

  const BiosTickHandler& Bios() const { return bios_; }

 private:
  // The machine's clock: the steady clock less the time it stood still,
  // 0 when it was made.
  std::int64_t MachineNowNs() const;
  // Takes every tick whose moment is not after this time.
  void TakeTicksUpTo(std::int64_t timeNs);
  void TakeTicksNow();

  std::int64_t originNs_;
  std::int64_t passDeadlineNs_ = 0;
  TickVector vector_;
  TimerTicks ticks_{vector_, TickMomentNs(1)};
  BiosTickHandler bios_;
};

}  // namespace tuneplay
