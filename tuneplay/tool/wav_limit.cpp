#include "tool/wav_limit.h"

#include "sound/speaker_renderer.h"
#include "sound/wav_format.h"

namespace tuneplay::tool {
namespace {

constexpr std::int64_t kUnitBoundNs = 1'010'000;
constexpr std::int64_t kSlackNs = 1'000'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

std::int64_t RunTimeBoundNs(std::uint64_t delayUnits) {
  return static_cast<std::int64_t>(delayUnits) * kUnitBoundNs + kSlackNs;
}

bool WavHoldsRun(std::uint64_t delayUnits) {
  // Anything longer than a unit per sample is far too long, and kept out of
  // the sum below so that it cannot overflow.
  if (delayUnits > static_cast<std::uint64_t>(sound::kWavMaxSamples)) return false;
  const std::int64_t seconds = RunTimeBoundNs(delayUnits) / kNsPerSecond + 1;
  return seconds * sound::SpeakerRenderer::kSampleRate <= sound::kWavMaxSamples;
}

}  // namespace tuneplay::tool
