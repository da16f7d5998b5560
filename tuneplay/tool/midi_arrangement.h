#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/delay.h"
#include "core/song_block.h"

// Timed notes of any number of voices arranged for the speaker's one voice,
// as the old craft of arranging for one square wave does it: one voice
// carries the melody and is held as written, and the harmony of the other
// voices is hinted by a fast arpeggio where the melody leaves room for it.
// Nothing shorter than a few cycles of its pitch, and nothing shorter than
// the shortest note a listener hears as a note, is ever played.
namespace tuneplay::tool {

// The keys the song can hold: D0 is the lowest whose divisor fits 16 bits,
// B9 the highest with a note name.
inline constexpr int kLowestKey = 14;
inline constexpr int kHighestKey = 131;
// The player waits at most this long for one duration or pause.
inline constexpr std::uint16_t kLongestUnits = 1000;
inline constexpr std::size_t kMostRecords = 65535;
// The shortest tone that sounds as a note rather than a click, in units.
inline constexpr int kShortestUnits = 18;
// The default arpeggio note: fast enough to blur into a chord, long enough
// for 3 cycles of C#3 and above.
inline constexpr int kArpeggioUnits = 22;

struct TimedNote {
  double start = 0;  // seconds
  double end = 0;
  int key = 0;    // in MIDI numbering: 60 is C4, 69 is A4
  int voice = 0;  // which line of the song the note belongs to
};

struct ArrangementOptions {
  double unitSeconds = kDelayUnitSeconds;
  // Length of an arpeggio note; 0 plays every chord as its melody alone.
  int arpeggioUnits = kArpeggioUnits;
  // No tone is shorter: shorter events merge into their neighbours.
  int shortestUnits = kShortestUnits;
  int melodyVoice = 0;  // the voice of the melody; all others accompany it
  std::size_t mostRecords = kMostRecords;
};

// Where the melody or the harmony changes: one melody note, or one chord
// of the accompaniment while the melody rests.
struct ArrangedStep {
  std::size_t firstRecord = 0;
  std::uint64_t start = 0;    // units from the first note
  std::optional<int> melody;  // the melody's key; none in a rest
  std::vector<int> chord;     // the accompaniment's keys as played, lowest first
};

struct Arrangement {
  std::vector<NoteRecord> records;
  std::vector<ArrangedStep> steps;  // the steps the records play
  std::uint64_t units = 0;          // the records' durations and pauses added up
  int melodyNotes = 0;              // notes of the melody line
  int melodyHeard = 0;              // of those, heard at their onset at their pitch
  bool accompanied = false;         // there are notes besides the melody line
  int chords = 0;                   // steps that carry an arpeggio
  int arpeggioNotes = 0;
  int octaveMoves = 0;  // notes moved by octaves into the keys the song can hold
  int raisedKeys = 0;   // arpeggio keys raised by octaves to last 3 cycles
  int shortNotes = 0;   // notes left out: shorter than half a unit
  int cutNotes = 0;     // notes left out: they start after the song is cut
  // What was given up to fit the song into one block, in words; empty when
  // it fitted as it was.
  std::vector<std::string> fitting;
};

// Arranges the notes of a song that ends at songEnd seconds (a silence after
// the last note becomes its pause). Times count from the first note on, and
// every boundary is rounded to the nearest unit on its own, so the rounding
// never adds up. Every record keeps the limits of a block, and no more
// records than a block holds are ever made.
Arrangement Arrange(std::span<const TimedNote> notes, double songEnd,
                    const ArrangementOptions& options);

// One line of a MIDI file: the notes of one channel in one track.
struct Voice {
  int track = 0;
  int channel = 0;
  std::string name;  // the track's name
};

struct MelodyRequest {
  std::optional<int> track;
  std::optional<int> channel;
};

struct MelodyChoice {
  enum class Why { kOnly, kAsked, kNamed, kScored };
  int voice = -1;  // none when nothing matches a request
  Why why = Why::kOnly;
};

// Which voice carries the melody: the one asked for (the first voice of
// that track or channel with notes), else a voice whose name says it is the
// melody, else the one most like a melody.
MelodyChoice ChooseMelody(std::span<const TimedNote> notes, std::span<const Voice> voices,
                          const MelodyRequest& request);

}  // namespace tuneplay::tool
