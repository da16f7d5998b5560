/*
 * Takes one reading of the realtime clock and splits it into local hour, minute, second and, from
 * its nanoseconds, hundredths, so that all four belong together.
 */
#include "host/local_time.h"

#include <ctime>

namespace versemill::host {

TimeOfDay LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour),
                   static_cast<std::uint8_t>(local.tm_min),
                   static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

}  // namespace versemill::host
