#include "tool/midi_arrangement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/midi_fixtures.h"
#include "tool/pitch.h"

namespace tuneplay::tool {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Whole milliseconds as units, so that the expected records read plainly.
constexpr ArrangementOptions kMillisecondUnits{.unitSeconds = 0.001};

std::uint16_t D(int key) { return *DivisorOfKey(key); }

Arrangement ArrangeMs(const std::vector<TimedNote>& notes, double end,
                      ArrangementOptions options = kMillisecondUnits) {
  return Arrange(notes, end, options);
}

TEST(Arrangement, OneNoteIsItselfWithAUnitOfSilenceToSetItOff) {
  const Arrangement a = ArrangeMs({{0, 0.5, 69}, {0.5, 0.75, 72}}, 0.75);
  EXPECT_THAT(a.records, ElementsAre(NoteRecord{D(69), 499, 1}, NoteRecord{D(72), 249, 1}));
  EXPECT_EQ(a.units, 750u);
  EXPECT_EQ(a.chords, 0);
  EXPECT_TRUE(a.fitting.empty());
}

TEST(Arrangement, AChordIsItsMelodyThenTheOthersUpAndDown) {
  // C4 E4 G4 C5 for 600 units: the arpeggio takes whole 23-unit slots of
  // the last third (8 of them), the melody the rest.
  const Arrangement a = ArrangeMs({{0, 0.6, 60}, {0, 0.6, 64}, {0, 0.6, 67}, {0, 0.6, 72}}, 0.6);
  const std::uint16_t g = D(67), e = D(64), c = D(60);
  EXPECT_THAT(a.records,
              ElementsAre(NoteRecord{D(72), 415, 1}, NoteRecord{g, 22, 1}, NoteRecord{e, 22, 1},
                          NoteRecord{c, 22, 1}, NoteRecord{e, 22, 1}, NoteRecord{g, 22, 1},
                          NoteRecord{e, 22, 1}, NoteRecord{c, 22, 1}, NoteRecord{e, 22, 1}));
  EXPECT_EQ(a.units, 600u);
  EXPECT_EQ(a.chords, 1);
  ASSERT_EQ(a.steps.size(), 1u);
  EXPECT_THAT(a.steps[0].keys, ElementsAre(72, 67, 64, 60));
}

TEST(Arrangement, ChordLengthsAndArpeggioLengths) {
  struct Case {
    double seconds;
    int arpeggio;
    std::size_t arpeggioNotes;
  };
  for (const Case& c : {Case{0.068, 22, 0}, Case{0.069, 22, 1}, Case{1.0, 22, 14},
                        Case{1.0, 10, 30}, Case{1.0, 0, 0}, Case{0.002, 22, 0}}) {
    ArrangementOptions options = kMillisecondUnits;
    options.arpeggioUnits = c.arpeggio;
    const Arrangement a = ArrangeMs({{0, c.seconds, 60}, {0, c.seconds, 55}}, c.seconds, options);
    ASSERT_EQ(a.records.size(), 1 + c.arpeggioNotes) << c.seconds << " " << c.arpeggio;
    EXPECT_EQ(a.records[0].divisor, D(60));
    // The melody sounds for at least two thirds of the step.
    EXPECT_GE(3 * (a.records[0].duration + a.records[0].pause), 2 * a.units);
    EXPECT_EQ(a.units, std::llround(c.seconds * 1000));
  }
}

TEST(Arrangement, SilencesArePausesAndAnEchoingStartIsANewStep) {
  // A4, a rest, A4 struck again while it still sounds, then silence to the end.
  const Arrangement a = ArrangeMs({{0, 0.2, 69}, {0.5, 1.0, 69}, {0.7, 1.2, 69}}, 2.0);
  EXPECT_THAT(a.records, ElementsAre(NoteRecord{D(69), 199, 301}, NoteRecord{D(69), 199, 1},
                                     NoteRecord{D(69), 499, 801}));
  EXPECT_EQ(a.units, 2000u);
}

TEST(Arrangement, AChordHeldAfterTheMelodyGoesOnAsAnArpeggio) {
  // E5 over C4 E4 G4, released 60 or 200 units before the chord; then E5.
  const std::uint16_t g = D(67), e = D(64), c = D(60);
  const std::vector<std::uint16_t> upAndDown = {g, e, c, e, g, e, c, e};
  for (const int gap : {60, 200}) {
    const Arrangement a = ArrangeMs(
        {{0, (300 - gap) / 1000.0, 76}, {0, 0.3, 60}, {0, 0.3, 64}, {0, 0.3, 67}, {0.3, 0.4, 76}},
        0.4);
    const int melody = 300 - gap;
    const int under = melody / 3 / 23;
    std::vector<NoteRecord> expected = {
        {D(76), static_cast<std::uint16_t>(melody - under * 23 - 1), 1}};
    for (int i = 0; i < under; ++i) expected.push_back({upAndDown[i], 22, 1});
    // The gap: whole arpeggio notes of all three keys from the top, the
    // rest silent.
    for (int i = 0; i < gap / 23; ++i) expected.push_back({upAndDown[i], 22, 1});
    expected.back().pause += gap % 23;
    expected.push_back({D(76), 99, 1});
    EXPECT_THAT(a.records, ::testing::ElementsAreArray(expected)) << gap;
    EXPECT_EQ(a.units, 400u);
  }
  // A gap shorter than an arpeggio note is silence.
  const Arrangement a = ArrangeMs({{0, 0.28, 76}, {0, 0.3, 60}, {0, 0.3, 64}, {0.3, 0.4, 76}}, 0.4);
  EXPECT_EQ(a.records[a.records.size() - 2].pause, 21);
}

TEST(Arrangement, RoundingIsCarriedSoTheSongDoesNotDrift) {
  // 1,000 notes of 7.4 units: each rounded alone they would add up to 7,000.
  std::vector<TimedNote> notes;
  for (int i = 0; i < 1000; ++i) notes.push_back({i * 0.0074, (i + 1) * 0.0074, 60 + i % 12});
  const Arrangement a = ArrangeMs(notes, 7.4);
  EXPECT_EQ(a.units, 7400u);
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    EXPECT_LE(std::abs(static_cast<double>(at) - i * 7.4), 0.5) << i;
    at += a.records[i].duration + a.records[i].pause;
  }
}

TEST(Arrangement, TimesCountFromTheFirstNote) {
  const Arrangement a = ArrangeMs({{3.0, 3.1, 60}}, 3.5);
  EXPECT_THAT(a.records, ElementsAre(NoteRecord{D(60), 99, 401}));
}

TEST(Arrangement, PitchesOutOfRangeMoveByOctaves) {
  struct Case {
    int key, played;
  };
  for (const Case& c : {Case{14, 14}, Case{13, 25}, Case{2, 14}, Case{0, 24}, Case{-30, 18},
                        Case{131, 131}, Case{132, 120}, Case{160, 124}}) {
    const Arrangement a = ArrangeMs({{0, 0.1, c.key}}, 0.1);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].divisor, D(c.played)) << c.key;
    EXPECT_EQ(a.octaveMoves, c.key == c.played ? 0 : 1) << c.key;
  }
  EXPECT_FALSE(DivisorOfKey(kLowestKey - 1));
}

TEST(Arrangement, LongTonesAndPausesStayWithinTheLongestWait) {
  const Arrangement a = ArrangeMs({{0, 2.5, 60}}, 4.7);
  EXPECT_THAT(a.records, ElementsAre(NoteRecord{D(60), 1000, 0}, NoteRecord{D(60), 1000, 0},
                                     NoteRecord{D(60), 499, 1000}, NoteRecord{D(60), 0, 1000},
                                     NoteRecord{D(60), 0, 201}));
  EXPECT_EQ(a.units, 4700u);
}

TEST(Arrangement, NotesShorterThanHalfAUnitAreLeftOut) {
  const Arrangement a = ArrangeMs({{0, 0.01, 60}, {0.01, 0.0103, 62}, {0.02, 0.02, 64}}, 0.01);
  EXPECT_THAT(a.records, ElementsAre(NoteRecord{D(60), 9, 1}));
  EXPECT_EQ(a.shortNotes, 1);
}

TEST(Arrangement, NoNotesNoRecords) {
  EXPECT_TRUE(ArrangeMs({}, 3.0).records.empty());
  EXPECT_TRUE(ArrangeMs({{1, 1, 60}}, 3.0).records.empty());
}

std::vector<TimedNote> Chords(int count) {
  std::vector<TimedNote> notes;
  for (int i = 0; i < count; ++i) {
    notes.push_back({i * 0.3, (i + 1) * 0.3, 72});
    notes.push_back({i * 0.3, (i + 1) * 0.3, 64});
  }
  return notes;
}

TEST(Arrangement, ATooLongSongDropsItsArpeggiosFirst) {
  ArrangementOptions options = kMillisecondUnits;
  options.mostRecords = 20;
  // Each chord: the melody and 4 arpeggio notes; 5 chords take 25 records.
  EXPECT_EQ(ArrangeMs(Chords(4), 1.2, options).records.size(), 20u);
  const Arrangement a = ArrangeMs(Chords(5), 1.5, options);
  EXPECT_THAT(a.records, ::testing::Each(NoteRecord{D(72), 299, 1}));
  EXPECT_EQ(a.records.size(), 5u);
  EXPECT_EQ(a.units, 1500u);
  ASSERT_EQ(a.fitting.size(), 1u);
  EXPECT_THAT(a.fitting[0], HasSubstr("the chords are played as their melody alone: with "
                                      "arpeggios the song takes 25 notes, and a song holds "
                                      "at most 20"));
}

TEST(Arrangement, ASongTooLongEvenSoIsCut) {
  ArrangementOptions options = kMillisecondUnits;
  options.mostRecords = 20;
  const Arrangement a = ArrangeMs(Chords(30), 9.0, options);
  EXPECT_EQ(a.records.size(), 20u);
  EXPECT_EQ(a.units, 6000u);
  ASSERT_EQ(a.fitting.size(), 2u);
  EXPECT_THAT(a.fitting[1], HasSubstr("the song is cut after 6.0 s of 9.0 s: a song holds at "
                                      "most 20 notes"));
}

TEST(Arrangement, AnEndlessSongIsCutBeforeItIsPlayed) {
  const Arrangement a = Arrange({{{0, 1e12, 60}}}, 1e12, {});
  EXPECT_EQ(a.records.size(), kMostRecords);
  EXPECT_FALSE(a.fitting.empty());
}

}  // namespace
}  // namespace tuneplay::tool
