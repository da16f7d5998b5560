#pragma once

#include <cstdint>

// Whether a song's WAV file fits the format before any of it is written.
namespace tuneplay::tool {

// The longest the virtual PC can take for a run of this many delay units:
// a unit is calibrated to about a millisecond (taken here as 1.01 ms), and
// the calibration and the last tone's end take well under a second more.
std::int64_t RunTimeBoundNs(std::uint64_t delayUnits);

// Whether the WAV of such a run stays within the 4 GiB that the header's
// 32-bit sizes can hold (about 12 hours at 48 kHz).
bool WavHoldsRun(std::uint64_t delayUnits);

}  // namespace tuneplay::tool
