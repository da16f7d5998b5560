/*
 * Keeps a table of tick code by far address and delivers timer ticks through a vector that points
 * into it. TimerTicks compares the caller's clock with the next tick's moment and enters whatever
 * the vector names. One call takes at most one tick, so a caller that is late has to repeat it
 * until no value comes back.
 */
#include "core/tick_vector.h"

#include <cmath>

namespace tuneplay {

// Working from k each time keeps rounding errors from adding up over the ticks.
std::int64_t TickMomentNs(std::int64_t k) {
  // A double holds the product exactly enough for months of ticks.
  return std::llround(static_cast<double>(k) * kTickPeriodNs);
}

std::uint16_t TickVector::Read(VectorWord word) const {
  return word == VectorWord::kOffset ? offset_.load() : segment_.load();
}

void TickVector::Write(VectorWord word, std::uint16_t value) {
  (word == VectorWord::kOffset ? offset_ : segment_).store(value);
}

FarPointer TickVector::Current() const { return {offset_.load(), segment_.load()}; }

void TickVector::Place(FarPointer at, TickCode& code) {
  for (std::size_t i = 0; i < placedCount_; ++i) {
    if (placed_[i].at == at) {
      placed_[i].code = &code;
      return;
    }
  }
  if (placedCount_ < placed_.size()) placed_[placedCount_++] = {at, &code};
}

void TickVector::Enter(FarPointer at) {
  for (std::size_t i = 0; i < placedCount_; ++i) {
    if (placed_[i].at == at) {
      placed_[i].code->Enter();
      return;
    }
  }
}

std::optional<FarPointer> TimerTicks::TakeNextTick(std::int64_t timeNs) {
  if (!interruptsEnabled_ || firstTickNs_ + TickMomentNs(nextTick_) > timeNs) return std::nullopt;
  ++nextTick_;
  // Read before the entry, since a handler may point the vector elsewhere.
  const FarPointer entered = vector_.Current();
  // While the handler runs, a nested call takes no tick.
  interruptsEnabled_ = false;
  vector_.EnterCurrent();
  interruptsEnabled_ = true;
  return entered;
}

std::int64_t TimerTicks::PassesBeforeTick(std::int64_t clockNs, std::int64_t passNs,
                                          std::int64_t count) const {
  if (!interruptsEnabled_) return count;
  const std::int64_t untilTick = firstTickNs_ + TickMomentNs(nextTick_) - clockNs;
  // Rounds up to the pass in which the tick falls: 120 ns away at 50 ns a pass gives 3. An overdue
  // tick still needs one pass, since ticks are taken at a pass's end.
  const std::int64_t passes = untilTick <= 0 ? 1 : (untilTick + passNs - 1) / passNs;
  return passes < count ? passes : count;
}

}  // namespace tuneplay
