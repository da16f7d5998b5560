#include "sound/speaker_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "sound/blep.h"

namespace tuneplay::sound {

namespace {

constexpr int kMask = 1023;
constexpr double kNever = std::numeric_limits<double>::infinity();
// Below this the DC blocker's decay is taken as having reached silence.
constexpr double kDenormalGuard = 1e-30;

}  // namespace

static_assert(SpeakerRenderer::kHalfWidth == BlepTable::kHalfWidth);

SpeakerRenderer::SpeakerRenderer()
    : speaker_(kSamplesPerCount),
      ring_(kRingSize, 0.0f),
      carry_(kRingSize, 0),
      dcPole_(std::exp(-2.0 * std::numbers::pi * kDcCutoffHz / kSampleRate)) {
  static_assert(kRingSize - 1 == kMask);
  pending_.reserve(4096);
  Blep();  // build the table now, not in the middle of a sound callback
}

double SpeakerRenderer::SamplePosition(std::int64_t timeNs) {
  if (timeNs <= 0) {
    return 0.0;
  }
  // 48,000 samples a second: 6 samples every 125,000 ns. Whole and fraction
  // apart, so that long runs keep their precision.
  const std::int64_t scaled = timeNs * 6;
  return static_cast<double>(scaled / 125000) + static_cast<double>(scaled % 125000) / 125000.0;
}

std::int64_t SpeakerRenderer::SamplesBefore(std::int64_t timeNs) {
  if (timeNs <= 0) {
    return 0;
  }
  return (timeNs * 6 + 124999) / 125000;
}

void SpeakerRenderer::Write(const PortEvent& event) {
  double position = SamplePosition(event.timeNs);
  const double earliest = std::max(lastEventPosition_, processedUntil_);
  if (position < earliest) {
    position = earliest;
    ++lateEvents_;
  }
  lastEventPosition_ = position;
  pending_.push_back({position, event.port, event.value});
}

std::int64_t SpeakerRenderer::SamplesReady(std::int64_t knownUntilNs) const {
  const auto known = static_cast<std::int64_t>(std::floor(SamplePosition(knownUntilNs)));
  return std::max<std::int64_t>(0, known - kHalfWidth - position_);
}

void SpeakerRenderer::Render(float* out, std::size_t count) {
  while (count > 0) {
    const int block = static_cast<int>(std::min<std::size_t>(count, kBlock));
    RenderBlock(out, block);
    out += block;
    count -= static_cast<std::size_t>(block);
  }
}

void SpeakerRenderer::Advance(double horizon) {
  for (;;) {
    const double event = nextPending_ < pending_.size() ? pending_[nextPending_].position : kNever;
    const double transition = speaker_.NextTransition();
    if (transition <= event) {
      // A change of the output at the very moment of a write comes first.
      if (!(transition < horizon)) {
        break;
      }
      const int delta = speaker_.TakeTransition();
      if (delta != 0) {
        AddEdge(transition, delta);
      }
    } else {
      if (!(event < horizon)) {
        break;
      }
      const Pending& p = pending_[nextPending_++];
      const int delta = speaker_.Write(p.position, p.port, p.value);
      if (delta != 0) {
        AddEdge(p.position, delta);
      }
    }
  }
  processedUntil_ = std::max(processedUntil_, horizon);
  // Drop the writes already taken, without giving back the storage.
  if (nextPending_ == pending_.size()) {
    pending_.clear();
    nextPending_ = 0;
  } else if (nextPending_ >= 1024 && nextPending_ * 2 >= pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(nextPending_));
    nextPending_ = 0;
  }
}

double SpeakerRenderer::StartingMean(int mode, std::uint32_t count, bool counting) {
  if (!counting || count < 2) {
    return 0.0;
  }
  const double high = mode == 2 ? count - 1.0 : static_cast<double>((count + 1) / 2);
  return high / count;
}

void SpeakerRenderer::AddEdge(double position, int delta) {
  AddStep(position, delta);
  if (edgeSeen_) {
    return;
  }
  // The first edge, a rise: the speaker starts low. Every sample so far was
  // silence, 0, whatever level the speaker rested at; it rests at the wave's
  // mean from here back, the DC blocker having long seen it there, and
  // leaves it as the edge rises: up to the sample from which the step's
  // carry holds the level at 1, the ring holds the rest less its fall.
  edgeSeen_ = true;
  const auto mean =
      static_cast<float>(StartingMean(speaker_.Mode(), speaker_.Count(), speaker_.Counting()));
  lastInput_ = kSwing * static_cast<double>(mean);
  const auto carried = static_cast<std::int64_t>(std::floor(position)) + kHalfWidth + 1;
  for (std::int64_t n = position_; n < carried; ++n) {
    ring_[static_cast<std::size_t>(n & kMask)] += mean;
  }
  AddRising(position, -mean);
}

void SpeakerRenderer::AddStep(double position, int delta) {
  AddRising(position, static_cast<float>(delta));
  carry_[static_cast<std::size_t>(
      (static_cast<std::int64_t>(std::floor(position)) + kHalfWidth + 1) & kMask)] += delta;
}

void SpeakerRenderer::AddRising(double position, float height) {
  const BlepTable& blep = Blep();
  const double whole = std::floor(position);
  const auto n = static_cast<std::int64_t>(whole);
  const double phase = (position - whole) * BlepTable::kPhases;
  int p = static_cast<int>(phase);
  if (p >= BlepTable::kPhases) {
    p = BlepTable::kPhases - 1;
  }
  const auto alpha = static_cast<float>(phase - p);
  const float* a = blep.Row(p);
  const float* b = blep.Row(p + 1);
  const std::int64_t base = n + 1 - kHalfWidth;
  // Samples already given out (only possible for edges right at the start)
  // keep what they had.
  const int first =
      static_cast<int>(std::clamp<std::int64_t>(position_ - base, 0, BlepTable::kTaps));
  for (int t = first; t < BlepTable::kTaps; ++t) {
    ring_[static_cast<std::size_t>((base + t) & kMask)] += height * (a[t] + alpha * (b[t] - a[t]));
  }
}

void SpeakerRenderer::RenderBlock(float* out, int count) {
  Advance(static_cast<double>(position_ + count + kHalfWidth));
  for (int i = 0; i < count; ++i) {
    const auto slot = static_cast<std::size_t>((position_ + i) & kMask);
    level_ += carry_[slot];
    carry_[slot] = 0;
    const double input = kSwing * (level_ + static_cast<double>(ring_[slot]));
    ring_[slot] = 0.0f;
    double output = input - lastInput_ + dcPole_ * lastOutput_;
    if (std::fabs(output) < kDenormalGuard) {
      output = 0.0;
    }
    lastInput_ = input;
    lastOutput_ = output;
    out[i] = static_cast<float>(output);
  }
  position_ += count;
}

}  // namespace tuneplay::sound
