#pragma once

#include <time.h>

#include <cstdint>

namespace tuneplay {

// CLOCK_MONOTONIC in ns: the clock the speaker port writes are stamped with
// and the delay's loop passes are paced by.
inline std::int64_t SteadyNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace tuneplay
