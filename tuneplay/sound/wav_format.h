#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tuneplay::sound {

// The RIFF header of a 48 kHz mono 16-bit PCM WAV file.
inline constexpr std::size_t kWavHeaderSize = 44;
// The most samples whose byte count the header's 32-bit sizes can hold.
inline constexpr std::int64_t kWavMaxSamples = (0xFFFFFFFFll - 36) / 2;

std::array<std::uint8_t, kWavHeaderSize> MakeWavHeader(std::int64_t samples);

// A rendered sample as 16-bit PCM: full scale 32767, rounded, clipped.
std::int16_t ToPcm16(float sample);

}  // namespace tuneplay::sound
