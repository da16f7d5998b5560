#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/blep.h"
#include "sound/speaker_renderer.h"
#include "testing/analysis/signal_analysis.h"
#include "testing/test_tunes.h"

namespace tuneplay::sound {
namespace {

using analysis::FindEdges;
using analysis::SegmentTones;
using analysis::Tone;
using testing::kMs;
using testing::MakeTune;
using testing::Render;
using testing::TestNote;

constexpr double kFs = SpeakerRenderer::kSampleRate;
constexpr double kSamplesPerCount = SpeakerRenderer::kSamplesPerCount;

double Peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  double peak = 0;
  for (std::size_t i = from; i < std::min(to, x.size()); ++i) {
    peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
  }
  return peak;
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    sum += static_cast<double>(x[i]) * x[i];
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The DC blocker the renderer uses, on a reference signal.
std::vector<double> DcBlock(const std::vector<double>& x) {
  const double pole = std::exp(-2 * std::numbers::pi * SpeakerRenderer::kDcCutoffHz / kFs);
  std::vector<double> y(x.size());
  double lastIn = 0, lastOut = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    lastOut = x[i] - lastIn + pole * lastOut;
    lastIn = x[i];
    y[i] = lastOut;
  }
  return y;
}

TEST(BlepTest, StepRunsFromZeroThroughHalfToOne) {
  EXPECT_DOUBLE_EQ(BandLimitedStep(-30), 0.0);
  EXPECT_NEAR(BandLimitedStep(-24), 0.0, 1e-12);
  EXPECT_NEAR(BandLimitedStep(0), 0.5, 1e-9);
  EXPECT_NEAR(BandLimitedStep(24), 1.0, 1e-12);
  // Odd symmetry about the edge: step(x) + step(-x) = 1.
  for (double x : {0.3, 1.7, 4.25, 11.0}) {
    EXPECT_NEAR(BandLimitedStep(x) + BandLimitedStep(-x), 1.0, 1e-9) << x;
  }
  // The table holds the same values.
  const BlepTable& table = Blep();
  for (int p : {0, 1, 255, 512}) {
    for (int t = 0; t < BlepTable::kTaps; ++t) {
      const double x = t - BlepTable::kHalfWidth + 1 - static_cast<double>(p) / BlepTable::kPhases;
      EXPECT_NEAR(table.Row(p)[t], BandLimitedStep(x), 1e-6);
    }
  }
}

TEST(RendererTest, SilenceIsExactlyZero) {
  const auto out = Render({}, 48000);
  EXPECT_EQ(Peak(out), 0.0);
  // Channel programmed, speaker bits closed: still nothing.
  const std::vector<PortEvent> events = {{0, 0x43, 0xB6}, {0, 0x42, 0x74}, {0, 0x42, 0x04}};
  EXPECT_EQ(Peak(Render(events, 48000)), 0.0);
}

TEST(RendererTest, StepLiesAtItsExactFractionalPlace) {
  // Speaker data bit alone: one step up to the (closed-gate, high) output,
  // and one down, each at a time that falls between samples.
  for (std::int64_t onNs : {10'000'000ll, 10'007'000ll, 10'013'541ll, 10'020'833ll}) {
    const std::int64_t offNs = onNs + 3'333'333;
    const std::vector<PortEvent> events = {{onNs, 0x61, 0x02}, {offNs, 0x61, 0x00}};
    const auto out = Render(events, 2400);
    const double on = SpeakerRenderer::SamplePosition(onNs);
    const double off = SpeakerRenderer::SamplePosition(offNs);
    std::vector<double> reference(out.size());
    for (std::size_t m = 0; m < out.size(); ++m) {
      reference[m] = SpeakerRenderer::kSwing * (BandLimitedStep(static_cast<double>(m) - on) -
                                                BandLimitedStep(static_cast<double>(m) - off));
    }
    reference = DcBlock(reference);
    double worst = 0;
    for (std::size_t m = 0; m < out.size(); ++m) {
      worst = std::max(worst, std::fabs(out[m] - reference[m]));
    }
    EXPECT_LT(worst, 2e-6) << onNs;
    // And measured from the sound alone.
    const auto edges = FindEdges(out);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_NEAR(edges[0].position, on, 0.02);
    EXPECT_NEAR(edges[1].position, off, 0.02);
  }
}

TEST(RendererTest, PitchIsThePitClockOverTheDivisor) {
  for (std::uint32_t divisor : {65536u, 4561u, 2280u, 1140u, 1001u, 508u, 255u}) {
    const auto events = MakeTune({{divisor, 2000 * kMs, 0}}, 1 * kMs);
    const auto out = Render(events, 48000 * 2);
    const auto edges = FindEdges(out);
    const auto tones = SegmentTones(edges, 0.1);
    ASSERT_EQ(tones.size(), 1u) << divisor;
    const Tone& tone = tones[0];
    const double expected = divisor * kSamplesPerCount;
    EXPECT_NEAR(tone.period / expected, 1.0, 1e-5) << divisor;
    // The wave's grid starts at the switch-on: its second rise lies one
    // period after it. (The first rise, half a step from silence, is found
    // less exactly beside the whole step of its fall: the ringing of a step
    // twice its height pulls it by 0.023 of a sample at 4.7 kHz.)
    EXPECT_NEAR(edges[tone.firstEdge + 2].position - expected,
                SpeakerRenderer::SamplePosition(1 * kMs), 0.02)
        << divisor;
    // High ceil(N/2) counts, low floor(N/2).
    EXPECT_NEAR(tone.highTime, ((divisor + 1) / 2) * kSamplesPerCount, 0.02) << divisor;
  }
}

TEST(RendererTest, ToneLengthIsExactWhenSwitchedOffInAHighHalf) {
  // 1140 counts: 0.9554 ms a period; switch off 0.25 ms into a period.
  const std::int64_t on = 5 * kMs + 123'456;
  const std::int64_t length = 20 * 955'414 + 250'000;
  const auto events = MakeTune({{1140, length, 0}}, on);
  const auto out = Render(events, 4800);
  const auto tones = SegmentTones(FindEdges(out), 0.1);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_TRUE(tones[0].endsEarly);
  EXPECT_NEAR(tones[0].onset, SpeakerRenderer::SamplePosition(on), 0.02);
  EXPECT_NEAR(tones[0].end, SpeakerRenderer::SamplePosition(on + length), 0.02);
}

TEST(RendererTest, OutputDoesNotDependOnChunkSizes) {
  // Notes at times between samples, a divisor change without a new control
  // word, an ultrasonic note and the speaker bit on its own.
  auto events = MakeTune({{1140, 66 * kMs + 17, 998'644},
                          {2280, 22 * kMs + 333, 998'644},
                          {3, 5 * kMs, 1 * kMs},
                          {0, 30 * kMs, 2 * kMs},
                          {508, 22 * kMs, 0}},
                         2 * kMs + 7);
  const std::int64_t t = events.back().timeNs;
  events.push_back({t + 1'234'567, 0x61, 0x33});
  events.push_back({t + 3'000'000, 0x42, 0x20});
  events.push_back({t + 3'000'000, 0x42, 0x03});
  events.push_back({t + 9'876'543, 0x61, 0x31});
  events.push_back({t + 11'000'001, 0x61, 0x32});
  events.push_back({t + 12'000'000, 0x61, 0x30});
  const std::int64_t samples = 48000 / 4 + 9600;
  const auto whole = Render(events, samples, 100000);
  ASSERT_GT(Peak(whole), 0.2);
  for (std::size_t chunk : {1u, 37u, 512u, 4096u}) {
    const auto chunked = Render(events, samples, chunk);
    ASSERT_EQ(chunked.size(), whole.size());
    EXPECT_EQ(std::memcmp(chunked.data(), whole.data(), whole.size() * sizeof(float)), 0)
        << "chunks of " << chunk;
  }
}

TEST(RendererTest, UltrasonicDivisorsDoNotAliasIntoAudibleSound) {
  // 596.6 kHz, 397.7 kHz, 59.7 kHz and 29.8 kHz squares: nothing of them lies
  // below half the sample rate but their mean, which the DC blocker takes
  // out. What remains after it has settled must be near silence.
  for (std::uint32_t divisor : {2u, 3u, 20u, 40u}) {
    const auto events = MakeTune({{divisor, 1000 * kMs, 0}}, 0);
    const auto out = Render(events, 48000);
    // From 0.3 s on, short of the switching off at 1 s.
    const double rms = Rms(out, 14400, 48000 - 100);
    EXPECT_LT(rms, 3e-5) << divisor;  // below -90 dBFS
    // The step of the mean (2/3 of the swing at most), and its ringing.
    EXPECT_LT(Peak(out), SpeakerRenderer::kSwing * 2 / 3 * 1.1) << divisor;
  }
}

// The level at the frequencies to which a 1 kHz-ish square's harmonics above
// 24 kHz fold back, against its fundamental: the band-limited render against
// a naive one (the same square sampled without band-limiting).
TEST(RendererTest, SpectrumHasNoFoldBack) {
  const std::uint32_t divisor = 1140;  // 1046.65 Hz
  const auto events = MakeTune({{divisor, 1000 * kMs, 0}}, 0);
  const auto out = Render(events, 48000);
  Tone tone;
  tone.onset = 4800;
  tone.end = 48000 - 100;
  tone.period = divisor * kSamplesPerCount;
  tone.periods = 40;
  int checked = 0;
  const double banded = analysis::WorstAliasDb(out, tone, kFs, 20000, &checked);
  EXPECT_GT(checked, 50);
  EXPECT_LT(banded, -90.0);

  std::vector<double> naive(48000);
  for (std::size_t m = 0; m < naive.size(); ++m) {
    const double counts = static_cast<double>(m) / kSamplesPerCount;
    naive[m] = std::fmod(counts, divisor) < (divisor + 1) / 2 ? SpeakerRenderer::kSwing : 0.0;
  }
  const auto blocked = DcBlock(naive);
  const std::vector<float> naiveOut(blocked.begin(), blocked.end());
  EXPECT_GT(analysis::WorstAliasDb(naiveOut, tone, kFs, 20000), -40.0);
}

TEST(RendererTest, SwitchingOnAndOffDoesNotThump) {
  // A second of silence, a 200 ms tone, silence again.
  const auto events = MakeTune({{1140, 200 * kMs, 0}}, 1000 * kMs);
  const auto out = Render(events, 48000 * 2);
  const std::size_t on = 48000, off = 48000 + 9600;
  EXPECT_EQ(Peak(out, 0, on - 24), 0.0);
  // Never more than the full swing (and its ringing).
  EXPECT_LT(Peak(out), SpeakerRenderer::kSwing * 1.1);
  // The mean over whole periods near the end of the tone is about 0: the DC
  // blocker has taken the speaker's offset out.
  const double period = 1140 * kSamplesPerCount;
  const auto from = static_cast<std::size_t>(on + 150 * 48);
  const auto to = from + static_cast<std::size_t>(std::round(period * 20));
  double mean = 0;
  for (std::size_t i = from; i < to; ++i) {
    mean += out[i];
  }
  mean /= static_cast<double>(to - from);
  EXPECT_LT(std::fabs(mean), 0.02);
  // The steady swing is +-kSwing/2, with the ringing of band-limited steps
  // (the Gibbs overshoot of about 9 % of a step).
  EXPECT_GT(Peak(out, from, to), SpeakerRenderer::kSwing / 2);
  EXPECT_LT(Peak(out, from, to), SpeakerRenderer::kSwing * (0.5 + 0.1));
  // The first half-cycle (with the step's ringing before it) is at the
  // steady level already, within 10 %, not at twice it.
  const double first = Peak(out, on - 24, on + 23);
  EXPECT_GT(first, 0.9 * Peak(out, from, to));
  EXPECT_LT(first, 1.1 * Peak(out, from, to));
  // After the tone the offset decays away: within 0.3 s, down 40 dB.
  EXPECT_LT(Peak(out, off + 14400, off + 19200), 0.0025);
}

TEST(RendererTest, OnlyTheSoundsFirstEdgeRisesFromTheWavesMean) {
  // Two tones with 100 ms of silence between them; the second one's first
  // cycle starts from silence with the speaker at rest low: a whole step.
  const auto events = MakeTune({{1140, 200 * kMs, 100 * kMs}, {1140, 200 * kMs, 0}}, 100 * kMs);
  const auto out = Render(events, 48000);
  const auto edges = FindEdges(out);
  ASSERT_GT(edges.size(), 20u);
  const std::size_t second = static_cast<std::size_t>(std::lround(400 * 48.0));
  std::size_t secondRise = 0;
  while (secondRise < edges.size() && edges[secondRise].position < second - 2.0) {
    ++secondRise;
  }
  ASSERT_LT(secondRise, edges.size());
  // Heights against the first fall's, a whole step.
  EXPECT_NEAR(edges[0].height / -edges[1].height, 0.5, 0.02);
  EXPECT_NEAR(edges[secondRise].height / -edges[1].height, 1.0, 0.02);
}

TEST(RendererTest, StartingMeanIsTheWavesShareOfHighCounts) {
  struct Case {
    int mode;
    std::uint32_t count;
    bool counting;
    double mean;
  };
  const Case cases[] = {
      {3, 1140, true, 0.5},  {3, 3, true, 2.0 / 3},
      {3, 65536, true, 0.5}, {3, 2281, true, 1141.0 / 2281},
      {2, 4, true, 0.75},    {2, 2, true, 0.5},
      {3, 1, false, 0.0},    {3, 1140, false, 0.0},
      {3, 0, false, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SpeakerRenderer::StartingMean(c.mode, c.count, c.counting), c.mean)
        << "mode " << c.mode << " count " << c.count << " counting " << c.counting;
  }
}

TEST(RendererTest, LevelIsTheSameAcrossTheSongsRange) {
  std::vector<double> levels;
  for (std::uint32_t divisor : {4561u, 3043u, 2280u, 1521u, 1140u, 760u, 508u}) {
    const auto events = MakeTune({{divisor, 500 * kMs, 0}}, 0);
    const auto out = Render(events, 48000 / 2);
    const auto tones = SegmentTones(FindEdges(out), 0.1);
    ASSERT_EQ(tones.size(), 1u);
    levels.push_back(analysis::ToneAcLevel(out, tones[0]));
  }
  const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_LT(20 * std::log10(*hi / *lo), 0.3);
}

TEST(RendererTest, WritesInThePastAreTakenAtTheEarliestOpenMoment) {
  SpeakerRenderer renderer;
  std::vector<float> out(4800);
  renderer.Render(out.data(), out.size());
  EXPECT_EQ(renderer.LateEvents(), 0u);
  renderer.Write({50 * kMs, 0x61, 0x02});  // 2400 samples: already rendered
  EXPECT_EQ(renderer.LateEvents(), 1u);
  renderer.Render(out.data(), out.size());
  const auto edges = FindEdges(out);
  ASSERT_EQ(edges.size(), 1u);
  // At the first moment not yet turned into steps: the end of what was
  // rendered plus the step's half width.
  EXPECT_NEAR(edges[0].position, SpeakerRenderer::kHalfWidth, 0.02);
}

TEST(RendererTest, SamplesReadyLeavesRoomForTheStepsHalfWidth) {
  SpeakerRenderer renderer;
  EXPECT_EQ(renderer.SamplesReady(0), 0);
  EXPECT_EQ(renderer.SamplesReady(1 * kMs), 48 - SpeakerRenderer::kHalfWidth);
  EXPECT_EQ(SpeakerRenderer::SamplesBefore(1 * kMs), 48);
  EXPECT_EQ(SpeakerRenderer::SamplesBefore(1 * kMs + 1), 49);
  EXPECT_DOUBLE_EQ(SpeakerRenderer::SamplePosition(1'000'000'000), 48000.0);
}

}  // namespace
}  // namespace tuneplay::sound
