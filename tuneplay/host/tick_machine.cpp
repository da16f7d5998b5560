#include "host/tick_machine.h"

#include <time.h>

#include <cerrno>

#include "host/steady_clock.h"

namespace tuneplay {
namespace {

// The first tick's moment on a machine clock that starts at originNs, in the
// phase of ticks that have come every period since the steady clock's 0.
std::int64_t FirstTickAfter(std::int64_t originNs) {
  const std::int64_t period = TickMomentNs(1);
  return period - originNs % period;
}

void SleepUntil(std::int64_t steadyNs) {
  const timespec until{static_cast<time_t>(steadyNs / 1'000'000'000),
                       static_cast<long>(steadyNs % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

Pace PaceFor(std::int64_t aheadNs) {
  if (aheadNs > 0) return Pace::kSleep;
  if (aheadNs < -LinuxDelayMachine::kLongestCatchUpNs) return Pace::kLeaveOut;
  return Pace::kOnTime;
}

LinuxDelayMachine::LinuxDelayMachine()
    : originNs_(SteadyNowNs()), ticks_(vector_, FirstTickAfter(originNs_)) {
  vector_.Place(BiosTickHandler::kAddress, bios_);
  vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
  vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
}

void LinuxDelayMachine::TakeDueTicks() {
  while (ticks_.TakeNextTick(clockNs_)) {
  }
}

void LinuxDelayMachine::EnableInterrupts() {
  ticks_.SetInterruptsEnabled(true);
  TakeDueTicks();
}

void LinuxDelayMachine::LoopPasses(std::uint32_t passes) {
  RunPasses(ticks_, clockNs_, kPassNs, passes, [this] { TakeDueTicks(); });
}

std::int64_t LinuxDelayMachine::CatchUp() {
  for (;;) {
    const std::int64_t dueNs = originNs_ + clockNs_;
    const std::int64_t aheadNs = dueNs - SteadyNowNs();
    switch (PaceFor(aheadNs)) {
      case Pace::kSleep:
        // Checked again after the sleep: a stop during it shows as lateness.
        SleepUntil(dueNs);
        break;
      case Pace::kLeaveOut:
        originNs_ -= aheadNs;
        return originNs_ + clockNs_;
      case Pace::kOnTime:
        return dueNs;
    }
  }
}

}  // namespace tuneplay
