#include "host/tick_machine.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>

#include "host/steady_clock.h"

namespace tuneplay {

LinuxDelayMachine::LinuxDelayMachine() {
  vector_.Place(BiosTickHandler::kAddress, bios_);
  vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
  vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
  tick_ = std::thread([this] { TickLoop(); });
}

LinuxDelayMachine::~LinuxDelayMachine() {
  {
    const std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_one();
  tick_.join();
}

void LinuxDelayMachine::PlaceCode(FarPointer at, TickCode& code) {
  const std::lock_guard lock(interrupts_);
  vector_.Place(at, code);
}

void LinuxDelayMachine::LoopPass() {
  const std::int64_t now = SteadyNowNs();
  if (now - passDeadlineNs_ > kLongestCatchUpNs) passDeadlineNs_ = now;
  passDeadlineNs_ += kPassStepNs;
  while (SteadyNowNs() < passDeadlineNs_) {
  }
}

void LinuxDelayMachine::TickLoop() {
  // Signals are the main thread's business: the terminal is restored there.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t k = 1;; ++k) {
    {
      std::unique_lock lock(stopMutex_);
      const auto moment = start + std::chrono::nanoseconds(TickMomentNs(k));
      if (stopSignal_.wait_until(lock, moment, [this] { return stopping_; })) return;
    }
    const std::lock_guard interruptsOff(interrupts_);
    vector_.EnterCurrent();
  }
}

}  // namespace tuneplay
