#include "host/tick_machine.h"

#include "host/steady_clock.h"

namespace tuneplay {

LinuxDelayMachine::LinuxDelayMachine() : startNs_(SteadyNowNs()) {
  vector_.Place(BiosTickHandler::kAddress, bios_);
  vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
  vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
}

void LinuxDelayMachine::TakeTicksUpTo(std::int64_t timeNs) {
  while (interruptsEnabled_ && startNs_ + TickMomentNs(nextTick_) <= timeNs) {
    ++nextTick_;
    // The handler runs with interrupts off, as in the interrupt itself.
    interruptsEnabled_ = false;
    vector_.EnterCurrent();
    interruptsEnabled_ = true;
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
  interruptsEnabled_ = false;
}

void LinuxDelayMachine::EnableInterrupts() {
  interruptsEnabled_ = true;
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
