#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/midi_writer.h"
#include "tool/midi_arrangement.h"

namespace tuneplay {

inline bool operator==(const NoteRecord& a, const NoteRecord& b) {
  return a.divisor == b.divisor && a.duration == b.duration && a.pause == b.pause;
}
inline void PrintTo(const NoteRecord& record, std::ostream* out) {
  *out << "{" << record.divisor << ", " << record.duration << ", " << record.pause << "}";
}

}  // namespace tuneplay

// The MIDI files the import tests read, and the times their notes fall on.
namespace tuneplay::testing {

inline constexpr std::uint16_t kTicksPerQuarter = 480;
inline constexpr std::array<int, 8> kScaleKeys = {60, 62, 64, 65, 67, 69, 71, 72};  // C4 to C5

// Where a moment of the song lies on the unit grid.
inline std::uint64_t UnitsAt(double seconds) {
  return static_cast<std::uint64_t>(std::llround(seconds / tuneplay::kDelayUnitSeconds));
}

// The C major scale in quarter notes at 120 beats a minute (0.5 s a note),
// each note ending where the next begins.
inline std::vector<std::uint8_t> ScaleFile(bool runningStatus = false) {
  MidiTrack track(runningStatus);
  track.Name(0, "Scale").Tempo(0, 500000);
  for (const int key : kScaleKeys) track.On(0, 1, key).Off(kTicksPerQuarter, 1, key);
  return MidiFile(0, kTicksPerQuarter, {track.End()});
}

// Four quarter notes at 120, then four at 240 beats a minute; the tempo is
// in a track of its own, as format 1 files keep it.
inline std::vector<std::uint8_t> TempoChangeFile() {
  MidiTrack tempo;
  tempo.Tempo(0, 500000).Tempo(4 * kTicksPerQuarter, 250000).End(4 * kTicksPerQuarter);
  MidiTrack notes;
  for (const int key : kScaleKeys) notes.On(0, 1, key).Off(kTicksPerQuarter, 1, key);
  return MidiFile(1, kTicksPerQuarter, {tempo, notes.End()});
}
// The onsets of its notes, and its end.
inline constexpr std::array<double, 9> kTempoChangeTimes = {0,    0.5, 1.0,  1.5, 2.0,
                                                            2.25, 2.5, 2.75, 3.0};

// A song as files in the wild are made: the first half of the "Ode to Joy"
// (Beethoven's melody, long in the public domain) at 100 beats a minute in
// a track of its own, each note released a little early; a second track of
// block chords in half notes; a drum on channel 10 on every beat; and a
// slowing down in the last bar.
inline std::vector<std::uint8_t> OdeToJoyFile() {
  constexpr int kQuarter = 96;
  // Key and length in eighth notes.
  constexpr std::array<std::array<int, 2>, 30> kMelody = {{
      {76, 2}, {76, 2}, {77, 2}, {79, 2}, {79, 2}, {77, 2}, {76, 2}, {74, 2}, {72, 2}, {72, 2},
      {74, 2}, {76, 2}, {76, 3}, {74, 1}, {74, 4}, {76, 2}, {76, 2}, {77, 2}, {79, 2}, {79, 2},
      {77, 2}, {76, 2}, {74, 2}, {72, 2}, {72, 2}, {74, 2}, {76, 2}, {74, 3}, {72, 1}, {72, 4},
  }};
  constexpr std::array<int, 3> kC = {48, 52, 55}, kG = {43, 47, 50};
  const std::array<std::array<int, 3>, 16> chords = {kC, kC, kG, kG, kC, kC, kG, kG,
                                                     kC, kC, kG, kG, kC, kC, kG, kC};
  MidiTrack conductor;
  conductor.Name(0, "Ode to Joy").Tempo(0, 600000).Tempo(7 * 4 * kQuarter, 750000);
  MidiTrack melody;
  melody.Name(0, "Melody").Program(0, 1, 73);
  std::uint32_t rest = 0;
  for (const auto& [key, eighths] : kMelody) {
    const auto length = static_cast<std::uint32_t>(eighths * kQuarter / 2);
    melody.On(rest, 1, key, 90).Off(length * 9 / 10, 1, key);
    rest = length - length * 9 / 10;
  }
  MidiTrack accompaniment(true);
  accompaniment.Name(0, "Chords and drum");
  for (const auto& chord : chords) {
    for (const int key : chord) accompaniment.On(0, 2, key, 60);
    accompaniment.On(0, 10, 42, 50).Off(kQuarter, 10, 42).On(0, 10, 42, 50);
    accompaniment.Off(kQuarter, 10, 42);
    for (const int key : chord) accompaniment.Off(0, 2, key);
  }
  return MidiFile(1, kQuarter, {conductor.End(), melody.End(rest), accompaniment.End()});
}

}  // namespace tuneplay::testing
