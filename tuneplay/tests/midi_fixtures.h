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
  return static_cast<std::uint64_t>(std::llround(seconds / tool::kDelayUnitSeconds));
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

}  // namespace tuneplay::testing
