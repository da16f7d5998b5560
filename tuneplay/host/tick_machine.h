#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/delay_machine.h"
#include "core/tick_vector.h"

namespace tuneplay {

// The delay's machine on Linux. A thread plays the PC's timer: it ticks at
// the absolute moments k x 65,536 / 1,193,182 s from its start and enters the
// code the user-tick vector points at, which at first is the BIOS's bare
// return. "Interrupts off" is a lock that every tick takes too, so a tick
// waits until they are on again.
//
// One loop pass waits until the steady clock reaches the previous pass's end
// plus 1 us. The passes are thus paced by the clock, not by the processor's
// speed, which changes under load: a unit of about 998 passes lasts one
// tick / 55 whatever the clock rate, and the calibration count (about 499)
// stays far inside 16 bits. As each pass ends at a deadline, the little time
// spent between passes (port writes, the key test) is made up by the next
// passes instead of adding up over a song; only after a gap longer than
// 5 ms (the process held up) does the pacing start afresh.
class LinuxDelayMachine : public DelayMachine {
 public:
  static constexpr std::int64_t kPassStepNs = 1000;
  static constexpr std::int64_t kLongestCatchUpNs = 5'000'000;

  LinuxDelayMachine();
  ~LinuxDelayMachine() override;
  LinuxDelayMachine(const LinuxDelayMachine&) = delete;
  LinuxDelayMachine& operator=(const LinuxDelayMachine&) = delete;

  std::uint16_t ReadVectorWord(VectorWord word) override { return vector_.Read(word); }
  void WriteVectorWord(VectorWord word, std::uint16_t value) override {
    vector_.Write(word, value);
  }
  void DisableInterrupts() override { interrupts_.lock(); }
  void EnableInterrupts() override { interrupts_.unlock(); }
  void PlaceCode(FarPointer at, TickCode& code) override;
  void JumpFar(FarPointer to) override { vector_.Enter(to); }
  void LoopPass() override;

  const BiosTickHandler& Bios() const { return bios_; }

 private:
  void TickLoop();

  std::mutex interrupts_;
  TickVector vector_;
  BiosTickHandler bios_;
  std::int64_t passDeadlineNs_ = 0;

  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread tick_;
};

}  // namespace tuneplay
