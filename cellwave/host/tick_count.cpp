#include "tick_count.h"

#include <ctime>

namespace cellwave {

std::uint32_t TicksSinceMidnight(std::int64_t microsecondsSinceMidnight) {
  // In integers, so that a time just short of a tick boundary is never
  // counted as past it; a day's worth times the clock rate fits in 64 bits.
  return static_cast<std::uint32_t>(microsecondsSinceMidnight * kTimerHz /
                                    (kTimerDivisor * 1'000'000));
}

std::uint16_t LocalTickCount() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // The wall clock's own hours, minutes and seconds, as DOS would have set
  // the BIOS count from them; a day with a clock change counts the same way.
  const std::int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const std::int64_t micros = seconds * 1'000'000 + now.tv_nsec / 1000;
  return static_cast<std::uint16_t>(TicksSinceMidnight(micros) & 0xFFFF);
}

}  // namespace cellwave
