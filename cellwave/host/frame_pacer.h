#pragma once

#include <chrono>

namespace cellwave {

// Paces presentation to the 70 frames a second of the VGA's 320 x 200 mode
// by the steady clock, whatever the display's own refresh rate.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kPeriod =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 70));

  // When the frame now shown has had its time; the first call starts the
  // clock.
  Clock::time_point Deadline();
  // On to the next frame, one period after the last deadline; a host that
  // fell behind starts afresh from now rather than rushing to catch up.
  void NextFrame();

 private:
  Clock::time_point deadline_{};
  bool started_ = false;
};

}  // namespace cellwave
