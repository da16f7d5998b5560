#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/pc_speaker.h"
#include "sound/speaker_sink.h"

namespace tuneplay::sound {

// Turns the speaker port writes into 48 kHz mono sound, the same for the
// sound card and for a WAV file:
// - The PcSpeaker model gives every change of the speaker's level (0 or 1) at
//   its exact position, a fraction of a sample included.
// - Each change becomes a band-limited step (a BLEP: the integral of a
//   Kaiser-windowed sinc, cut off at 21 kHz, at least 90 dB down from 24 kHz
//   on) placed at that fractional position, so the square wave has no
//   aliasing and each edge lies where it belongs, to far less than a sample.
//   The step is centred on the edge: it begins kHalfWidth samples before it.
// - A one-pole DC blocker (10 Hz) takes the speaker's mean level out, so
//   that switching the speaker on and off leaves no offset and no thump, and
//   silence is exactly 0.
// - Before its first edge the speaker is taken to rest at the mean of the
//   wave that edge starts (see StartingMean), so the sound's first edge is
//   the step from silence to the steady level: no thump at the start.
// - The speaker's full swing is kSwing: a steady tone swings between
//   -kSwing/2 and +kSwing/2 (-12 dBFS), and nothing comes near clipping.
//
// Time 0 is the first sample; sample n lies at n / 48000 s. The output does
// not depend on how it is cut into Render calls: rendering the same events in
// chunks of any sizes gives the same samples, bit for bit.
class SpeakerRenderer {
 public:
  static constexpr int kSampleRate = 48000;
  // How far a band-limited step reaches on each side of its edge.
  static constexpr int kHalfWidth = 24;
  static constexpr double kSwing = 0.5;
  static constexpr double kDcCutoffHz = 10.0;
  // How long the sound takes after its end to decay below one LSB of 16
  // bits: the sinks play or write this much after the end.
  static constexpr std::int64_t kEndDecayNs = 150'000'000;
  // Samples per PIT clock count.
  static constexpr double kSamplesPerCount = kSampleRate / kPitClockHz;

  SpeakerRenderer();

  // One port write, stamped in ns from the time of the first sample. Writes
  // come in time order; one stamped earlier than the previous one, or before
  // a time already rendered (see Render), is taken at the earliest moment
  // still open, and counted in LateEvents.
  void Write(const PortEvent& event);

  // The next count samples. Every write stamped before the time of sample
  // Position() + count + kHalfWidth should have been written first; see
  // SamplesReady.
  void Render(float* out, std::size_t count);

  // Samples rendered so far.
  std::int64_t Position() const { return position_; }
  // How many samples can be rendered now when every write stamped before
  // knownUntilNs has been written: those whose steps can no longer change.
  std::int64_t SamplesReady(std::int64_t knownUntilNs) const;
  // Writes that came too late for their place in time.
  std::uint64_t LateEvents() const { return lateEvents_; }
  const PcSpeaker& Speaker() const { return speaker_; }

  // Where a moment (ns) lies, in samples.
  static double SamplePosition(std::int64_t timeNs);
  // How many samples lie before a moment: those at times < timeNs.
  static std::int64_t SamplesBefore(std::int64_t timeNs);

  // The level (0 to 1) the speaker is taken to rest at before the sound's
  // first edge, given the wave that edge starts: the wave's mean. A square
  // wave that rises from the lower rail swings about a mean the DC blocker
  // has not yet learned, so its first half-cycles reach the full swing (twice
  // the steady level) and settle over the blocker's time constant: a thump.
  // Rising from its own mean instead, the wave is at the steady level from
  // its first edge, and every edge keeps its time. Mode 3 is high ceil(N/2)
  // of N counts, mode 2 N-1 of N; a speaker held high (no wave, or a count of
  // 1) has no mean to rise from: 0, a whole step.
  static double StartingMean(int mode, std::uint32_t count, bool counting);

 private:
  struct Pending {
    double position;
    std::uint16_t port;
    std::uint8_t value;
  };
  static constexpr int kRingSize = 1024;  // a power of 2
  static constexpr int kBlock = 512;      // at most this many samples per pass
  static_assert(kRingSize >= kBlock + 2 * kHalfWidth + 2);

  void RenderBlock(float* out, int count);
  void Advance(double horizon);
  void AddEdge(double position, int delta);
  void AddStep(double position, int delta);
  void AddRising(double position, float height);

  PcSpeaker speaker_;
  std::vector<Pending> pending_;
  std::size_t nextPending_ = 0;
  double lastEventPosition_ = 0;
  // Everything before this position has been turned into steps.
  double processedUntil_ = 0;
  std::int64_t position_ = 0;
  std::uint64_t lateEvents_ = 0;
  // Band-limited steps, by sample: the part still rising (ring_) and the
  // whole step height from the sample on which it has fully risen (carry_).
  // The level the speaker rests at before the first edge goes into ring_
  // too, up to the sample from which the edge's whole step carries it.
  std::vector<float> ring_;
  std::vector<int> carry_;
  int level_ = 0;
  bool edgeSeen_ = false;
  // DC blocker state.
  double lastInput_ = 0;
  double lastOutput_ = 0;
  double dcPole_;
};

}  // namespace tuneplay::sound
