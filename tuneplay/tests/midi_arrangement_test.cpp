/*
 * Checks how notes that sound together become records played one after another, and how the voice
 * that carries the melody is picked. Most tests go through ArrangeMs, where a unit is a
 * millisecond, so half a second of input is 500 units of output. A record takes up its duration
 * plus its pause, and these are summed against the song's length, so that no rule may gain or lose
 * time. The last test calls ChooseMelody instead, which picks the voice that the other tests fix
 * by hand as M.
 */
#include "tool/midi_arrangement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/midi_fixtures.h"
#include "tool/pitch.h"

namespace tuneplay::tool {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Whole milliseconds as units, so that the expected records read plainly.
constexpr ArrangementOptions kMillisecondUnits{.unitSeconds = 0.001};

std::uint16_t D(int key) { return *DivisorOfKey(key); }

Arrangement ArrangeMs(const std::vector<TimedNote>& notes, double end,
                      ArrangementOptions options = kMillisecondUnits) {
  return Arrange(notes, end, options);
}

// Voice 0 is the melody, voice 1 the accompaniment.
constexpr int M = 0, A = 1;

// Times in notes and end are seconds, records hold units. The earliest note has to stand first,
// because the loop that runs the cases measures the song's length from notes[0].
struct RuleCase {
  const char* rule;
  std::vector<TimedNote> notes;
  double end;
  std::vector<NoteRecord> records;
};

TEST(Arrangement, EachRuleAsNotesInAndRecordsOut) {
  // The arpeggio cases share one sum: as many notes of 22 + 1 units as fit in half the step, and
  // the melody gets the rest. In 200 units, 4 notes take 92 and the melody 108, written {107, 1}.
  // Where a chord lies in the melody's voice, half of 100 would be 50, yet the melody keeps 60 and
  // the tone under it gets 40. In the long case 2499 sounding units become three tones of 833, and
  // the pause of 2201 becomes 1000, 1000 and 201.
  const std::vector<RuleCase> cases = {
      {"a lone note sounds to one unit before the next",
       {{0, 0.5, 69, M}, {0.5, 0.75, 72, M}},
       0.75,
       {{D(69), 499, 1}, {D(72), 249, 1}}},
      {"a held melody note is one tone; the chord changing under it is heard after it",
       {{0, 1.0, 69, M}, {0, 0.5, 60, A}, {0, 0.5, 64, A}, {0.5, 1.0, 62, A}, {0.5, 1.0, 65, A}},
       1.0,
       [] {
         // Of 1000 units, 21 arpeggio notes take 483, which leaves 517 for the melody. The
         // arpeggio therefore starts after 0.5 s, when D4 and F4 have replaced C4 and E4, and the
         // first chord is not heard.
         std::vector<NoteRecord> r = {{D(69), 516, 1}};
         for (int i = 0; i < 21; ++i) r.push_back({D(i % 2 == 0 ? 62 : 65), 22, 1});
         return r;
       }()},
      {"a chord in the melody's voice: its top is the melody, the melody keeping 60 units",
       {{0, 0.1, 72, M}, {0, 0.1, 55, M}},
       0.1,
       {{D(72), 59, 1}, {D(55), 39, 1}}},
      {"a two-note chord: both notes in turn",
       {{0, 0.2, 72, M}, {0, 0.2, 55, A}, {0, 0.2, 59, A}},
       0.2,
       {{D(72), 107, 1}, {D(55), 22, 1}, {D(59), 22, 1}, {D(55), 22, 1}, {D(59), 22, 1}}},
      {"accompaniment too low for 3 cycles is raised by octaves, and cycles up",
       {{0, 0.2, 74, M}, {0, 0.2, 36, A}, {0, 0.2, 43, A}},
       0.2,
       {{D(74), 107, 1}, {D(55), 22, 1}, {D(60), 22, 1}, {D(55), 22, 1}, {D(60), 22, 1}}},
      {"the melody's own pitch class is left out of the arpeggio: it would strike it anew",
       {{0, 0.2, 76, M}, {0, 0.2, 60, A}, {0, 0.2, 64, A}, {0, 0.2, 67, A}},
       0.2,
       {{D(76), 107, 1}, {D(60), 22, 1}, {D(67), 22, 1}, {D(60), 22, 1}, {D(67), 22, 1}}},
      {"an accompaniment tone in a rest is raised to last 3 cycles",
       {{0, 0.02, 30, A}, {0.02, 0.1, 72, M}},
       0.1,
       {{D(54), 19, 1}, {D(72), 79, 1}}},
      {"a chord of one pitch class is one tone after the melody",
       {{0, 0.4, 76, M}, {0, 0.4, 48, A}},
       0.4,
       {{D(76), 199, 1}, {D(60), 199, 1}}},
      {"the accompaniment plays through the melody's rest, every pitch class once a cycle",
       {{0, 0.1, 60, A}, {0, 0.1, 64, A}, {0, 0.1, 67, A}, {0, 0.1, 72, A}, {0.1, 0.2, 69, M}},
       0.2,
       {{D(60), 22, 1}, {D(64), 22, 1}, {D(67), 22, 1}, {D(60), 30, 1}, {D(69), 99, 1}}},
      {"a click of a melody note is heard as part of the note before",
       {{0, 0.2, 69, M}, {0.2, 0.21, 71, M}, {0.21, 0.4, 72, M}},
       0.4,
       {{D(69), 209, 1}, {D(72), 189, 1}}},
      {"a short note before a silence is lengthened into it, its onset kept",
       {{0, 0.01, 69, M}, {0.1, 0.2, 72, M}},
       0.2,
       {{D(69), 18, 82}, {D(72), 99, 1}}},
      {"a melody note struck while the last still sounds ends it",
       {{0, 0.3, 69, M}, {0.2, 0.5, 72, M}},
       0.5,
       {{D(69), 199, 1}, {D(72), 299, 1}}},
      {"a long tone is tones of equal length, a long pause tones of no duration",
       {{0, 2.5, 60, M}},
       4.7,
       {{D(60), 833, 0}, {D(60), 833, 0}, {D(60), 833, 1000}, {D(60), 0, 1000}, {D(60), 0, 201}}},
      {"times count from the first note", {{3.0, 3.1, 60, M}}, 3.5, {{D(60), 99, 401}}},
      {"silence after a first note too short to keep is kept",
       {{0, 0.0003, 60, A}, {0.05, 0.15, 72, M}},
       0.15,
       {{D(72), 0, 50}, {D(72), 99, 1}}},
  };
  for (const RuleCase& c : cases) {
    const Arrangement a = ArrangeMs(c.notes, c.end);
    EXPECT_THAT(a.records, ElementsAreArray(c.records)) << c.rule;
    std::uint64_t units = 0;
    for (const NoteRecord& record : a.records) {
      units += record.duration + record.pause;
      if (record.duration > 0) {
        EXPECT_GE(record.duration, 18) << c.rule;
      }
    }
    EXPECT_EQ(a.units, units) << c.rule;
    // The length is checked against the input times too, counted from the first note. It is
    // rounded because a product such as 0.15 * 1000 need not come out whole in floating point.
    EXPECT_EQ(a.units, std::llround(c.end * 1000 - c.notes[0].start * 1000)) << c.rule;
  }
}

TEST(Arrangement, WhatTheArrangementCounts) {
  const Arrangement low = ArrangeMs({{0, 0.2, 74, M}, {0, 0.2, 36, A}, {0, 0.2, 43, A}}, 0.2);
  EXPECT_EQ(low.chords, 1);
  EXPECT_EQ(low.arpeggioNotes, 4);
  // Counts arpeggio notes heard, not keys: two keys are raised and each is heard twice, which
  // makes 4. Key 36 climbs two octaves to 60 and still counts once each time it sounds.
  EXPECT_EQ(low.raisedKeys, 4);
  ASSERT_EQ(low.steps.size(), 1u);
  EXPECT_EQ(low.steps[0].melody, 74);
  EXPECT_THAT(low.steps[0].chord, ElementsAre(55, 60));

  const Arrangement click =
      ArrangeMs({{0, 0.2, 69, M}, {0.2, 0.21, 71, M}, {0.21, 0.4, 72, M}}, 0.4);
  EXPECT_EQ(click.melodyNotes, 3);
  EXPECT_EQ(click.melodyHeard, 2);
  EXPECT_EQ(click.steps.size(), 2u);
}

TEST(Arrangement, TheArpeggioKeyIsTheLowestThatLasts3Cycles) {
  // 3 cycles in 22 ms need 136 Hz: C#3. In 44 ms, 68 Hz: C#2.
  for (const auto& [units, lowest] : std::vector<std::pair<int, int>>{{22, 49}, {44, 37}}) {
    ArrangementOptions options = kMillisecondUnits;
    options.arpeggioUnits = units;
    const Arrangement a = ArrangeMs(
        {{0, 1.0, 83, M}, {0, 1.0, lowest - 1, A}, {0, 1.0, lowest + 4, A}}, 1.0, options);
    ASSERT_GE(a.records.size(), 3u) << units;
    // The key one below the limit goes up an octave and so lands above the key that may stay: with
    // 22 units, 48 and 53 are heard as 53, then 60. A limit one key too low would leave 48 where
    // it is and play it first. Record 0 is the melody.
    EXPECT_EQ(a.records[1].divisor, D(lowest + 4)) << units;
    EXPECT_EQ(a.records[2].divisor, D(lowest + 11)) << units;
  }
}

TEST(Arrangement, RoundingIsCarriedSoTheSongDoesNotDrift) {
  // 1,000 notes of 27.4 units: each rounded alone they would add up to 27,000.
  std::vector<TimedNote> notes;
  for (int i = 0; i < 1000; ++i) notes.push_back({i * 0.0274, (i + 1) * 0.0274, 60 + i % 12, M});
  const Arrangement a = ArrangeMs(notes, 27.4);
  EXPECT_EQ(a.units, 27400u);
  ASSERT_EQ(a.records.size(), 1000u);
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    // Looks at each onset and not just the total, so errors that cancel out by the end still fail.
    // Note 1 belongs at 27.4 and has to begin at 27; note 2 belongs at 54.8 and has to begin at
    // 55.
    EXPECT_LE(std::abs(static_cast<double>(at) - i * 27.4), 0.5) << i;
    at += a.records[i].duration + a.records[i].pause;
  }
}

TEST(Arrangement, PitchesOutOfRangeMoveByOctaves) {
  struct Case {
    int key, played;
  };
  // 14 and 131 stay, being in range. Other keys move by whole octaves until they first fall
  // inside: 0 needs two to reach 24, since 12 is still too low, and 160 needs three to reach 124.
  // However many octaves a note moves, octaveMoves counts it once.
  for (const Case& c : {Case{14, 14}, Case{13, 25}, Case{2, 14}, Case{0, 24}, Case{-30, 18},
                        Case{131, 131}, Case{132, 120}, Case{160, 124}}) {
    const Arrangement a = ArrangeMs({{0, 0.1, c.key, M}}, 0.1);
    ASSERT_EQ(a.records.size(), 1u);
    EXPECT_EQ(a.records[0].divisor, D(c.played)) << c.key;
    EXPECT_EQ(a.octaveMoves, c.key == c.played ? 0 : 1) << c.key;
  }
  EXPECT_FALSE(DivisorOfKey(kLowestKey - 1));
}

TEST(Arrangement, NotesShorterThanHalfAUnitAreLeftOut) {
  const Arrangement a =
      ArrangeMs({{0, 0.1, 60, M}, {0.05, 0.0503, 62, A}, {0.02, 0.02, 64, A}}, 0.1);
  EXPECT_THAT(a.records, ElementsAre(NoteRecord{D(60), 99, 1}));
  EXPECT_EQ(a.shortNotes, 1);
}

TEST(Arrangement, NoNotesNoRecords) {
  EXPECT_TRUE(ArrangeMs({}, 3.0).records.empty());
  EXPECT_TRUE(ArrangeMs({{1, 1, 60, M}}, 3.0).records.empty());
}

// Melody C5 over E4 and G4, 300 units each: the melody and 6 arpeggio notes.
std::vector<TimedNote> Chords(int count) {
  std::vector<TimedNote> notes;
  for (int i = 0; i < count; ++i) {
    notes.push_back({i * 0.3, (i + 1) * 0.3, 72, M});
    notes.push_back({i * 0.3, (i + 1) * 0.3, 64, A});
    notes.push_back({i * 0.3, (i + 1) * 0.3, 67, A});
  }
  return notes;
}

TEST(Arrangement, ASongTooLongThinsItsArpeggioGently) {
  struct Case {
    std::size_t most;
    std::size_t records;
    std::vector<const char*> givenUp;
  };
  // Five chords of 7 records make 35, so a limit of 35 changes nothing. At 34, 4 arpeggio notes a
  // chord give 5 * 5 = 25; 5 a chord would make 30 and fit as well, so the thinning goes in steps
  // and not to the closest fit. At 8, three of the chords keep one arpeggio note beside the 5
  // melody notes. At 3 even the melody alone is too long, and the song ends after three chords.
  const std::vector<Case> cases = {
      {35, 35, {}},
      {34,
       25,
       {"the arpeggios are thinned to at most 4 notes a chord: with all of them the song "
        "takes more than 34 notes, and a song holds at most 34"}},
      {8, 8, {"the arpeggios are thinned to one note on one chord in 2"}},
      {5, 5, {"the chords are played as their melody alone"}},
      {3,
       3,
       {"the chords are played as their melody alone",
        "the song is cut after 0.9 s of 1.5 s: a song holds at most 3 notes"}},
  };
  for (const Case& c : cases) {
    ArrangementOptions options = kMillisecondUnits;
    options.mostRecords = c.most;
    const Arrangement a = ArrangeMs(Chords(5), 1.5, options);
    EXPECT_EQ(a.records.size(), c.records) << c.most;
    ASSERT_EQ(a.fitting.size(), c.givenUp.size()) << c.most;
    for (std::size_t i = 0; i < c.givenUp.size(); ++i) {
      EXPECT_THAT(a.fitting[i], HasSubstr(c.givenUp[i])) << c.most;
    }
    if (c.records == 5 || c.records == 3) {
      EXPECT_THAT(a.records, ::testing::Each(NoteRecord{D(72), 299, 1})) << c.most;
    }
    EXPECT_EQ(a.units, c.most == 3 ? 900u : 1500u) << c.most;
  }
  ArrangementOptions options = kMillisecondUnits;
  // A limit of 20 leaves 3 arpeggio notes a chord, since 5 * 4 = 20. They take 69 of the 300
  // units, and the melody grows to 231.
  options.mostRecords = 20;
  const Arrangement thinned = ArrangeMs(Chords(5), 1.5, options);
  EXPECT_THAT(std::vector<NoteRecord>(thinned.records.begin(), thinned.records.begin() + 4),
              ElementsAre(NoteRecord{D(72), 230, 1}, NoteRecord{D(64), 22, 1},
                          NoteRecord{D(67), 22, 1}, NoteRecord{D(64), 22, 1}));
  options.mostRecords = 3;
  // The two chords past the cut had three input notes each; melody and accompaniment count alike.
  EXPECT_EQ(ArrangeMs(Chords(5), 1.5, options).cutNotes, 6);
}

TEST(Arrangement, AnEndlessNoteIsCutOnceAndSaysSoOnce) {
  // Split into tones first and cut afterwards, 1e12 s would make more records than memory can
  // hold, so the limit has to act while the records are being made.
  const Arrangement a = Arrange({{{0, 1e12, 60, M}}}, 1e12, {});
  EXPECT_EQ(a.records.size(), kMostRecords);
  ASSERT_EQ(a.fitting.size(), 1u);
  EXPECT_THAT(a.fitting[0], HasSubstr("the song is cut after"));
  EXPECT_EQ(a.shortNotes, 0);
}

TEST(Arrangement, TheMelodyIsAVoice) {
  // Makes count notes end to end, stepping through key, key + 1 and key + 2. With chords, each
  // onset also strikes key + 4 in the same voice, which then no longer plays one note at a time.
  const auto line = [](int voice, int key, int count, double length, bool chords = false) {
    std::vector<TimedNote> notes;
    for (int i = 0; i < count; ++i) {
      notes.push_back({i * length, (i + 1) * length, key + i % 3, voice});
      if (chords) notes.push_back({i * length, (i + 1) * length, key + 4, voice});
    }
    return notes;
  };
  const auto join = [](std::vector<std::vector<TimedNote>> parts) {
    std::vector<TimedNote> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  using Why = MelodyChoice::Why;
  struct Case {
    const char* what;
    std::vector<Voice> voices;
    std::vector<TimedNote> notes;
    MelodyRequest request;
    int voice;
    Why why;
  };
  // A request outranks a name, and a name outranks the score. "Fortune" has "tune" only inside the
  // word, so that voice loses although it is the highest. In the one-bar case key 84 sounds for 1
  // s of 8 and loses to key 70. A request that no voice meets gives -1 with kAsked; it does not
  // fall back to the one voice there is.
  const std::vector<Case> cases = {
      {"a track named as the melody, though lower",
       {{1, 1, "Piano"}, {2, 2, "Vocal Melody"}},
       join({line(0, 72, 8, 0.5, true), line(1, 60, 8, 0.5)}),
       {},
       1,
       Why::kNamed},
      {"any case, at the start of a word",
       {{1, 1, "strings"}, {2, 1, "LEAD synth"}, {3, 1, "Fortune"}},
       join({line(0, 80, 8, 0.5), line(1, 60, 8, 0.5), line(2, 84, 8, 0.5)}),
       {},
       1,
       Why::kNamed},
      {"unnamed: one note at a time, high and present beats chords and bass",
       {{1, 1, ""}, {1, 2, ""}, {1, 3, ""}},
       join({line(0, 40, 8, 0.5), line(1, 72, 8, 0.5), line(2, 74, 8, 0.5, true)}),
       {},
       1,
       Why::kScored},
      {"unnamed: a high voice heard in one bar loses to one heard throughout",
       {{1, 1, ""}, {1, 2, ""}},
       join({line(0, 84, 2, 0.5), line(1, 70, 16, 0.5)}),
       {},
       1,
       Why::kScored},
      {"the one voice", {{1, 1, "Bass"}}, line(0, 40, 4, 0.5), {}, 0, Why::kOnly},
      {"a track asked for",
       {{1, 1, "Vocal"}, {2, 5, ""}},
       join({line(0, 72, 4, 0.5), line(1, 60, 4, 0.5)}),
       {.track = 2},
       1,
       Why::kAsked},
      {"a channel asked for",
       {{1, 1, "Vocal"}, {2, 5, ""}},
       join({line(0, 72, 4, 0.5), line(1, 60, 4, 0.5)}),
       {.channel = 5},
       1,
       Why::kAsked},
      {"nothing on what was asked for",
       {{1, 1, "Vocal"}},
       line(0, 72, 4, 0.5),
       {.track = 9},
       -1,
       Why::kAsked},
  };
  for (const Case& c : cases) {
    const MelodyChoice choice = ChooseMelody(c.notes, c.voices, c.request);
    EXPECT_EQ(choice.voice, c.voice) << c.what;
    EXPECT_EQ(choice.why, c.why) << c.what;
  }
}

}  // namespace
}  // namespace tuneplay::tool
