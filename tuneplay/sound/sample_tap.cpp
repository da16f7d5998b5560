/*
 * Collects samples in memory as 16-bit integers and writes the file only in Save, which keeps file
 * work out of the callback that runs Take.
 */
#include "sound/sample_tap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tuneplay::sound {

SampleTap SampleTap::FromEnvironment() {
  SampleTap tap;
  if (const char* path = std::getenv(kVariable); path != nullptr) tap.path_ = path;
  // A minute at 48 kHz up front, so that the callback seldom allocates.
  if (tap.On()) tap.samples_.reserve(48'000 * 60);
  return tap;
}

void SampleTap::Take(const float* samples, int count) {
  if (!On()) return;
  for (int i = 0; i < count; ++i) {
    // Clamping first keeps the scaled value within -32767 to 32767, so the narrowing cast cannot
    // overflow.
    const float clamped = std::fmax(-1.0f, std::fmin(1.0f, samples[i]));
    samples_.push_back(static_cast<std::int16_t>(std::lrintf(clamped * 32767.0f)));
  }
}

bool SampleTap::Save() const {
  if (!On()) return true;
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = true;
  for (const std::int16_t sample : samples_) {
    const auto bits = static_cast<std::uint16_t>(sample);
    const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF),
                                    static_cast<unsigned char>(bits >> 8)};
    written = written && std::fwrite(bytes, 1, 2, file) == 2;
  }
  // The close stands first so that it runs even after a failed write, and its own failure counts
  // too.
  return std::fclose(file) == 0 && written;
}

}  // namespace tuneplay::sound
