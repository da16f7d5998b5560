// The measuring code checked on renders whose truth is known: a made-up song
// of the shipped song's kind, with a calibration on its first tone.
#include <gtest/gtest.h>

#include <cmath>

#include "testing/analysis/signal_analysis.h"
#include "testing/analysis/song_check.h"
#include "testing/test_tunes.h"

namespace tuneplay::sound {
namespace {

using analysis::CheckSong;
using analysis::FindEdges;
using analysis::SegmentTones;
using analysis::SongCheckOptions;
using analysis::SongNote;
using testing::kMs;
using testing::TestNote;

constexpr std::int64_t kUnitNs = 998'000;  // a unit as a virtual machine might count it
constexpr std::int64_t kCalibrationNs = 77'123'456;

const std::vector<SongNote> kSong = {
    {1140, 66, 1}, {2280, 22, 1}, {4561, 44, 1}, {4561, 22, 1}, {508, 22, 1},  {508, 44, 1},
    {1809, 66, 1}, {1355, 22, 1}, {3043, 22, 1}, {3043, 22, 1}, {677, 44, 1},  {0, 22, 5},
    {2032, 22, 1}, {903, 66, 1},  {4063, 22, 1}, {760, 44, 1},  {1521, 22, 1},
};

std::vector<PortEvent> SongEvents(std::int64_t* end) {
  std::vector<TestNote> notes;
  for (std::size_t i = 0; i < kSong.size(); ++i) {
    const SongNote& n = kSong[i];
    notes.push_back(
        {n.divisor, n.duration * kUnitNs + (i == 0 ? kCalibrationNs : 0), n.pause * kUnitNs});
  }
  return testing::MakeTune(notes, 3 * kMs + 4321, end);
}

TEST(AnalysisTest, MeasuresARenderedSongToAFractionOfASample) {
  std::int64_t end = 0;
  const auto events = SongEvents(&end);
  // The song and its decay, as a render has them.
  const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end + 150'000'000));
  std::size_t stray = 9;
  const auto edges = FindEdges(samples);
  auto tones = SegmentTones(edges, 0.25, &stray);
  analysis::RefineToneEnds(samples, edges, tones);
  EXPECT_EQ(stray, 0u);
  SongCheckOptions options;
  options.endsAtSongEnd = true;
  const auto check = CheckSong(samples, tones, kSong, 1, options);
  ASSERT_TRUE(check.matched) << check.mismatch;
  // The two notes of divisor 3043 (22 + 1 units of 0.998 ms: 22.954 ms)
  // follow each other after 9 periods of the wave (22.953 ms): the second
  // switches on where the first one's wave rises anyway, so the sound holds
  // one tone for the two.
  EXPECT_EQ(check.merged, 1);
  EXPECT_TRUE(check.notes[8].mergedWithNext);
  EXPECT_EQ(tones.size() + 1, kSong.size());
  EXPECT_NEAR(check.fittedUnitSeconds, kUnitNs * 1e-9, 1e-9);
  EXPECT_NEAR(check.calibrationSeconds, kCalibrationNs * 1e-9, 1e-6);
  EXPECT_LT(check.maxPitchErrorPercent, 0.01);
  EXPECT_LT(check.maxLengthError, 0.1);
  EXPECT_LT(check.maxIntervalError, 0.1);
  EXPECT_LT(check.maxSilenceError, 0.1);
  // Each tone on its own (the merged one holds a phase step of 0.05 samples
  // where the second note restarts the wave).
  for (const auto& m : check.notes) {
    if (m.mergedWithNext) {
      continue;
    }
    EXPECT_NEAR(m.pitchErrorPercent, 0.0, 1e-3) << m.note;
    EXPECT_LT(m.aliasDb, -85) << m.note;
    EXPECT_LT(std::fabs(m.lengthError), 0.05) << m.note;
    EXPECT_LT(std::fabs(m.intervalError), 0.05) << m.note;
  }
}

// What a sound server's recording can lose or repeat (a stretch dropped or
// played twice splits a tone, or drops one) against what it must keep.
// The sound's first step is a half step (the speaker rises from silence to
// its wave's mean), and a step's largest sample-to-sample change depends on
// where between two samples it falls; a narrow pulse (a tone switched off a
// sample after it rose) changes by more than any step. Wherever the song
// starts, with such a pulse in it, the first rise is found and no fall is
// left without its tone.
TEST(AnalysisTest, TheFirstHalfStepIsFoundWhereverItFalls) {
  // A quarter of a sample apart; pulses of 1.3 to 1.7 samples (a start on
  // the sample with a pulse of 32 us was once left starting with a fall).
  for (const std::int64_t offsetNs : {0, 5'208, 10'417, 15'625}) {
    for (const std::int64_t pulseNs : {28'000, 32'000, 36'000}) {
      std::vector<TestNote> notes;
      for (std::size_t i = 0; i < kSong.size(); ++i) {
        const SongNote& n = kSong[i];
        notes.push_back({n.divisor, n.duration * kUnitNs, n.pause * kUnitNs});
      }
      notes.push_back({1140, pulseNs, 10 * kMs});
      std::int64_t end = 0;
      const auto events = testing::MakeTune(notes, 3 * kMs + offsetNs, &end);
      const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end));
      const auto edges = FindEdges(samples);
      ASSERT_FALSE(edges.empty()) << offsetNs << " " << pulseNs;
      EXPECT_GT(edges[0].direction, 0) << offsetNs << " " << pulseNs;
      std::size_t stray = 0;
      SegmentTones(edges, 0.25, &stray);
      EXPECT_EQ(stray, 0u) << offsetNs << " " << pulseNs;
    }
  }
}

TEST(AnalysisTest, EveryNoteArrivingInOrder) {
  std::int64_t end = 0;
  const auto events = SongEvents(&end);
  const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end));
  const auto tones = SegmentTones(FindEdges(samples), 0.25);
  ASSERT_EQ(tones.size(), 16u);  // 17 notes, two of them one tone
  using Tones = std::vector<analysis::Tone>;
  auto without = [&](std::size_t i) {
    Tones t = tones;
    t.erase(t.begin() + static_cast<long>(i));
    return t;
  };
  Tones split = tones;
  split.insert(split.begin() + 6, tones[6]);
  Tones swapped = tones;
  std::swap(swapped[0], swapped[1]);
  Tones stranger = tones;
  stranger.insert(stranger.begin() + 3, tones[13]);
  struct Case {
    const char* what;
    Tones tones;
    int plays;
    std::string missing;
  };
  const Case cases[] = {
      {"as rendered", tones, 1, ""},
      {"a tone split in two", split, 1, ""},
      {"a tone of another pitch between", stranger, 1, ""},
      {"the seventh note's tone lost", without(6), 1,
       "note 6 (659.58 Hz) and those after it did not arrive"},
      {"the last tone lost", without(15), 1,
       "note 16 (784.47 Hz) and those after it did not arrive"},
      {"two tones swapped", swapped, 1, "note 1 (523.33 Hz) and those after it did not arrive"},
      {"one play of two", tones, 2, "note 17 (1046.65 Hz) and those after it did not arrive"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(analysis::MissingInOrder(c.tones, kSong, c.plays), c.missing) << c.what;
}

TEST(AnalysisTest, FindsTheCalibrationAndTheUnitWhateverTheyAre) {
  std::int64_t end = 0;
  const auto events = SongEvents(&end);
  const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end));
  const auto tones = SegmentTones(FindEdges(samples), 0.25);
  // Given a wrong unit, the tone lengths come out wrong: the check is not
  // blind to timing.
  SongCheckOptions options;
  options.unitSeconds = kUnitNs * 1e-9 * 1.001;
  const auto check = CheckSong(samples, tones, kSong, 1, options);
  ASSERT_TRUE(check.matched);
  EXPECT_GT(check.maxIntervalError, 1.0);
}

TEST(AnalysisTest, AWrongNoteIsAMismatch) {
  std::int64_t end = 0;
  const auto events = SongEvents(&end);
  const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end));
  const auto tones = SegmentTones(FindEdges(samples), 0.25);
  auto song = kSong;
  song[5].divisor = 509;  // 0.2 % off: more than the render's error, less than a semitone
  const auto check = CheckSong(samples, tones, song, 1, {});
  EXPECT_TRUE(!check.matched || check.maxPitchErrorPercent > 0.1);
}

TEST(AnalysisTest, AClickInASilenceIsSeen) {
  std::int64_t end = 0;
  const auto events = SongEvents(&end);
  auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end) + 4800);
  const auto tones = SegmentTones(FindEdges(samples), 0.25);
  const double pole = std::exp(-2 * 3.14159265358979 * 10 / 48000.0);
  EXPECT_LT(analysis::WorstSilenceDeviation(samples, tones, pole, 26), 1e-5);
  // A small step of a tenth of the swing, after the end.
  for (std::size_t i = samples.size() - 2000; i < samples.size(); ++i) {
    samples[i] += 0.05f;
  }
  EXPECT_GT(analysis::WorstSilenceDeviation(samples, tones, pole, 26), 0.04);
}

TEST(AnalysisTest, AThumpAtTheStartIsSeen) {
  std::int64_t end = 0;
  const auto events = SongEvents(&end);
  auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end) + 4800);
  const auto edges = FindEdges(samples);
  const auto tones = SegmentTones(edges, 0.25);
  const double steady = analysis::FirstSwingRatio(samples, edges, tones);
  EXPECT_GT(steady, 0.9);
  EXPECT_LT(steady, 1.1);
  // The decaying offset of a whole first step from rest: half the swing at
  // the first rise, falling as the DC blocker lets it (10 Hz).
  const double pole = std::exp(-2 * 3.14159265358979 * 10 / 48000.0);
  const auto onset = static_cast<std::size_t>(std::ceil(edges[0].position));
  double offset = 0.25;
  for (std::size_t i = onset; i < samples.size(); ++i, offset *= pole) {
    samples[i] += static_cast<float>(offset);
  }
  const double thump = analysis::FirstSwingRatio(samples, edges, tones);
  EXPECT_GT(thump, 1.8);
  EXPECT_LT(thump, 2.2);
}

// A low tone switched off just after it fell, and the next tone switched on
// a unit later, before the first one's wave would have risen again: the
// next tone's start is no click in the silence. Which half a tone ends in
// depends on where the song's timing falls, so both are tried.
TEST(AnalysisTest, ANoteStartingBeforeTheLastOnesRiseIsNoClick) {
  const std::uint32_t divisor = 7239;  // E3: a low half of 145.6 samples
  const double periodNs = divisor / kPitClockHz * 1e9;
  const double pole = std::exp(-2 * 3.14159265358979 * 10 / 48000.0);
  for (const double endsAt : {0.55, 0.95}) {  // after the fall, or before the rise
    const auto duration = static_cast<std::int64_t>(std::llround((20 + endsAt) * periodNs));
    std::int64_t end = 0;
    const auto events =
        testing::MakeTune({{divisor, duration, 1 * kMs}, {9121, 50 * kMs, 1 * kMs}}, kMs, &end);
    const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end) + 4800);
    const auto tones = SegmentTones(FindEdges(samples), 0.25);
    ASSERT_EQ(tones.size(), 2u) << endsAt;
    EXPECT_LT(analysis::WorstSilenceDeviation(samples, tones, pole, 26), 1e-5) << endsAt;
  }
}

// A tone switched off a few samples after a rise: the fall's ringing still
// reaches the levels the rise is found by, and puts it a third of a sample
// early at 6.2 samples; the pulse is the tone's last, not a tone of its own.
TEST(AnalysisTest, ALastPulseOfAFewSamplesEndsItsTone) {
  const std::uint32_t divisor = 1140;  // C6: a period of 45.9 samples
  const double periodNs = divisor / kPitClockHz * 1e9;
  for (std::int64_t offsetNs = 0; offsetNs < 20'834; offsetNs += 1'302) {
    for (const double width : {6.0, 6.2, 6.4, 6.8, 7.5, 8.5, 9.5}) {
      const auto duration =
          static_cast<std::int64_t>(std::llround(10 * periodNs + width * 1e9 / 48000));
      std::int64_t end = 0;
      const auto events = testing::MakeTune(
          {{divisor, duration, 1 * kMs}, {2280, 30 * kMs, 1 * kMs}}, kMs + offsetNs, &end);
      const auto samples = testing::Render(events, SpeakerRenderer::SamplesBefore(end) + 4800);
      std::size_t stray = 0;
      const auto tones = SegmentTones(FindEdges(samples), 0.25, &stray);
      EXPECT_EQ(tones.size(), 2u) << offsetNs << " " << width;
      EXPECT_EQ(stray, 0u) << offsetNs << " " << width;
    }
  }
}

TEST(AnalysisTest, RepeatedNoteRestartingOnTheWaveIsCountedAsMerged) {
  // Two notes of the same divisor where the second switches on exactly where
  // the first one's wave would have risen: one tone in the sound.
  const std::uint32_t divisor = 4561;  // low half 91.7 samples, longer than the pause
  const double period = divisor / kPitClockHz;
  const auto on2 = static_cast<std::int64_t>(std::llround(30 * period * 1e9));
  const std::int64_t on1 = 1 * kMs;
  const std::vector<SongNote> song = {{divisor, 22, 1}, {divisor, 100, 1}};
  // Durations in units of 1 ms here, the second onset chosen on the grid.
  std::vector<PortEvent> events;
  testing::AppendNote(events, on1, {divisor, on2 - 1'000'000 - 200'000, 0});
  testing::AppendNote(events, on1 + on2, {divisor, 100 * kMs, 1 * kMs});
  const auto samples = testing::Render(events, 48000 / 4);
  const auto tones = SegmentTones(FindEdges(samples), 0.25);
  EXPECT_EQ(tones.size(), 1u);
  SongCheckOptions options;
  options.unitSeconds = 1e-3;
  const auto check = CheckSong(samples, tones, song, 1, options);
  EXPECT_TRUE(check.matched) << check.mismatch;
  EXPECT_EQ(check.merged, 1);
}

}  // namespace
}  // namespace tuneplay::sound
