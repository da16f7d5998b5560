/*
 * Keeps one running deadline, started on first use; NextFrame moves it one period on, but never to
 * a time already past.
 */
#include "frame_pacer.h"

#include <algorithm>

namespace cellwave {

FramePacer::Clock::time_point FramePacer::Deadline() {
  if (!started_) {
    deadline_ = Clock::now() + kPeriod;
    started_ = true;
  }
  return deadline_;
}

void FramePacer::NextFrame() { deadline_ = std::max(Deadline() + kPeriod, Clock::now()); }

}  // namespace cellwave
