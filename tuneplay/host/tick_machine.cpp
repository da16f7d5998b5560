#include "host/tick_machine.h"

#include <time.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/steady_clock.h"
#include "sound/speaker_sink.h"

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

Pace PaceFor(std::int64_t aheadNs, std::int64_t leadNs) {
  if (aheadNs > leadNs + leadNs / 2) return Pace::kSleep;
  if (aheadNs < -LinuxDelayMachine::kLongestCatchUpNs) return Pace::kLeaveOut;
  return Pace::kOnTime;
}

std::optional<std::int64_t> FirstTickFromText(const char* text) {
  if (text == nullptr) return std::nullopt;
  const char* end = text + std::strlen(text);
  std::int64_t ns = 0;
  const auto [at, error] = std::from_chars(text, end, ns);
  if (error != std::errc() || at != end || at == text) return std::nullopt;
  if (ns < 1 || ns > TickMomentNs(1)) return std::nullopt;
  return ns;
}

LinuxDelayMachine::LinuxDelayMachine(std::optional<std::int64_t> firstTickNs)
    : originNs_(SteadyNowNs() / sound::kSampleGridNs * sound::kSampleGridNs),
      ticks_(vector_, firstTickNs.value_or(FirstTickAfter(originNs_))) {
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

std::int64_t LinuxDelayMachine::CatchUp(std::int64_t leadNs) {
  for (;;) {
    const std::int64_t dueNs = originNs_ + clockNs_;
    const std::int64_t aheadNs = dueNs - SteadyNowNs();
    switch (PaceFor(aheadNs, leadNs)) {
      case Pace::kSleep:
        // Checked again after the sleep: a stop during it shows as lateness.
        SleepUntil(dueNs - leadNs);
        break;
      case Pace::kLeaveOut: {
        // On the grid, a little short of the whole: left a fraction of a
        // sample behind, the machine is on time.
        const std::int64_t leftOut = -aheadNs / sound::kSampleGridNs * sound::kSampleGridNs;
        originNs_ += leftOut;
        leftOutNs_ += leftOut;
        return originNs_ + clockNs_;
      }
      case Pace::kOnTime:
        return dueNs;
    }
  }
}

}  // namespace tuneplay
