#include "host/tick_machine.h"

#include "host/steady_clock.h"

namespace tuneplay {

LinuxDelayMachine::LinuxDelayMachine() : originNs_(SteadyNowNs()) {
  vector_.Place(BiosTickHandler::kAddress, bios_);
  vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
  vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
}

void LinuxDelayMachine::TakeTicksUpTo(std::int64_t timeNs) {
  while (ticks_.TakeNextTick(timeNs)) {
  }
}

std::int64_t LinuxDelayMachine::MachineNowNs() const { return SteadyNowNs() - originNs_; }

void LinuxDelayMachine::TakeTicksNow() { TakeTicksUpTo(MachineNowNs()); }

std::uint16_t LinuxDelayMachine::ReadVectorWord(VectorWord word) {
  TakeTicksNow();
  return vector_.Read(word);
}

void LinuxDelayMachine::WriteVectorWord(VectorWord word, std::uint16_t value) {
  TakeTicksNow();
  vector_.Write(word, value);
}

void LinuxDelayMachine::DisableInterrupts() {
  TakeTicksNow();
  ticks_.SetInterruptsEnabled(false);
}

void LinuxDelayMachine::EnableInterrupts() {
  ticks_.SetInterruptsEnabled(true);
  TakeTicksNow();
}

void LinuxDelayMachine::LoopPass() {
  const std::int64_t gap = MachineNowNs() - passDeadlineNs_;
  if (gap > kLongestCatchUpNs) originNs_ += gap;
  passDeadlineNs_ += kPassStepNs;
  while (MachineNowNs() < passDeadlineNs_) {
  }
  TakeTicksUpTo(passDeadlineNs_);
}

}  // namespace tuneplay
