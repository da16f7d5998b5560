#pragma once

#include <cstdint>

namespace cellwave {

// The PC's timer ran at 1,193,182 Hz divided by 65,536, about 18.2 ticks a
// second, and the BIOS counted those ticks from midnight.
inline constexpr std::int64_t kTimerHz = 1'193'182;
inline constexpr std::int64_t kTimerDivisor = 65'536;
inline constexpr std::int64_t kMicrosecondsPerDay = 86'400'000'000;

// The tick count the BIOS would hold this long after midnight: whole ticks,
// never rounded up.
std::uint32_t TicksSinceMidnight(std::int64_t microsecondsSinceMidnight);

// The low 16 bits of the tick count for the local wall-clock time now.
std::uint16_t LocalTickCount();

}  // namespace cellwave
