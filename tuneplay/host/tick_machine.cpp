#include "host/tick_machine.h"

#include "host/steady_clock.h"

namespace tuneplay {

LinuxDelayMachine::LinuxDelayMachine() : ticks_(vector_, SteadyNowNs() + TickMomentNs(1)) {
  vector_.Place(BiosTickHandler::kAddress, bios_);
  vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
  vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
}

void LinuxDelayMachine::TakeTicksUpTo(std::int64_t timeNs) {
  while (ticks_.TakeNextTick(timeNs)) {
  }
}

void LinuxDelayMachine::TakeTicksNow() { TakeTicksUpTo(SteadyNowNs()); }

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
  const std::int64_t now = SteadyNowNs();
  if (now - passDeadlineNs_ > kLongestCatchUpNs) passDeadlineNs_ = now;
  passDeadlineNs_ += kPassStepNs;
  while (SteadyNowNs() < passDeadlineNs_) {
  }
  TakeTicksUpTo(passDeadlineNs_);
}

}  // namespace tuneplay
