#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Equal-tempered pitches with A4 at 440 Hz, as counts for the timer's
// channel 2: the divisor is round(1,193,182 / frequency).
namespace tuneplay::tool {

// "C4", "F#5", "Bb3": a letter A-G, at most one "#" or "b", an octave 0-9,
// naming a pitch from D0 to B9 (below D0 the divisor would not fit 16 bits).
// No value for anything else.
std::optional<std::uint16_t> DivisorOfNoteName(std::string_view name);

// The names of the lowest and the highest pitch accepted, "D0 to B9".
std::string NoteNameRange();

// The name (with sharps) of the pitch whose divisor is exactly this one, if
// there is such a pitch from D0 to B9.
std::optional<std::string> NoteNameOfDivisor(std::uint16_t divisor);

}  // namespace tuneplay::tool
