#pragma once

#include <cstdint>

namespace tuneplay {

// The input clock of the PC's programmable interval timer: every channel
// counts 1,193,182 pulses a second, and 65,536 of them make one timer tick.
inline constexpr double kPitClockHz = 1193182.0;

// The ports that make the PC speaker sound: the timer's command port, its
// channel 2 counter, and the system control port whose bits 0 and 1 open the
// channel's gate and let its output through to the speaker.
inline constexpr std::uint16_t kPitCommandPort = 0x43;
inline constexpr std::uint16_t kPitChannel2Port = 0x42;
inline constexpr std::uint16_t kSystemControlPort = 0x61;

}  // namespace tuneplay
