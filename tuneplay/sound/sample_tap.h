#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuneplay::sound {

// For tests: a copy of every sample the device sink hands to the device,
// from the stream's first sample on, written as raw signed 16-bit
// little-endian mono (as SDL gives it to a 16-bit device) when the device
// closes. The samples are the program's own output, placed where the port
// writes' stamps put them; what the sound server then makes of them is not
// in them. On when the environment variable TUNEPLAY_SAMPLE_TAP names the
// file, off (and free) otherwise.
class SampleTap {
 public:
  static constexpr const char* kVariable = "TUNEPLAY_SAMPLE_TAP";
  static SampleTap FromEnvironment();

  bool On() const { return !path_.empty(); }
  // On the device's callback thread.
  void Take(const float* samples, int count);
  // Once the callback has stopped; false when the file could not be written.
  bool Save() const;

 private:
  std::string path_;
  std::vector<std::int16_t> samples_;
};

}  // namespace tuneplay::sound
