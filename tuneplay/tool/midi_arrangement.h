#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/delay.h"
#include "core/song_block.h"

// Timed notes of any number of voices arranged for the speaker's one voice:
// wherever several notes sound, the highest is the melody and the others
// follow it as a fast arpeggio, as in the shipped song.
namespace tuneplay::tool {

// The keys the song can hold: D0 is the lowest whose divisor fits 16 bits,
// B9 the highest with a note name.
inline constexpr int kLowestKey = 14;
inline constexpr int kHighestKey = 131;
// The player waits at most this long for one duration or pause.
inline constexpr std::uint16_t kLongestUnits = 1000;
inline constexpr std::size_t kMostRecords = 65535;

struct TimedNote {
  double start = 0;  // seconds
  double end = 0;
  int key = 0;  // in MIDI numbering: 60 is C4, 69 is A4
};

struct ArrangementOptions {
  double unitSeconds = kDelayUnitSeconds;
  // Length of an arpeggio note; 0 plays every chord as its melody alone.
  int arpeggioUnits = 22;
  std::size_t mostRecords = kMostRecords;
};

// A stretch of time in which the same notes sound and none starts anew.
struct ArrangedStep {
  std::size_t firstRecord = 0;
  std::uint64_t start = 0;  // units from the first note
  std::vector<int> keys;    // highest first; empty for a silence
};

struct Arrangement {
  std::vector<NoteRecord> records;
  std::vector<ArrangedStep> steps;  // the steps the records play
  std::uint64_t units = 0;          // the records' durations and pauses added up
  int chords = 0;                   // steps with more than one note
  int octaveMoves = 0;              // notes moved by octaves into the keys the song can hold
  int shortNotes = 0;               // notes left out: shorter than half a unit
  // How a song too long for one block was made to fit, in words; empty when
  // it fitted as it was.
  std::vector<std::string> fitting;
};

// Arranges the notes of a song that ends at songEnd seconds (a silence after
// the last note becomes its pause). Times count from the first note on, and
// every boundary is rounded to the nearest unit on its own, so the rounding
// never adds up. Every record keeps the limits of a block.
Arrangement Arrange(std::span<const TimedNote> notes, double songEnd,
                    const ArrangementOptions& options);

}  // namespace tuneplay::tool
