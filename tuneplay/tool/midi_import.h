#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/midi_arrangement.h"
#include "tool/midi_file.h"

// A MIDI song as a song source: the notes chosen, arranged for the speaker and
// written as a source a person can read and edit.
namespace tuneplay::tool {

inline constexpr int kDrumChannel = 10;

struct ImportOptions {
  std::vector<int> channels;           // 1-16; empty: every channel but the drums
  std::vector<int> tracks;             // counted from 1; empty: every track
  int transpose = 0;                   // semitones
  double tempoFactor = 1;              // 2 plays twice as fast
  int arpeggioUnits = kArpeggioUnits;  // 0: chords play their melody alone
  int shortestUnits = kShortestUnits;  // no tone is shorter
  MelodyRequest melody;                // none: the voice most like a melody
  // The part of the file taken, in its own seconds (before the tempo factor).
  double startSeconds = 0;
  std::optional<double> endSeconds;
  // UTF-8 lines for the title box; empty: the song's name, else the file's.
  std::vector<std::string> titles;
  int showText = 1;
  int keyAbort = 1;
  int repeat = 0;
  int repeatCount = 0;
};

struct ImportedSong {
  std::string source;               // empty when there is an error
  std::string error;                // why nothing can be written
  std::vector<std::string> report;  // what the arrangement did, a line each
};

// fileName: the MIDI file's path, whose name stands in for a missing song name.
ImportedSong ImportMidiSong(const MidiSong& song, std::string_view fileName,
                            const ImportOptions& options);

// Text from a file or its name as printable title text (UTF-8): UTF-8 when
// it is valid UTF-8, else Latin-1, as the names in MIDI files mostly are;
// control characters become spaces, characters without a code page 437
// glyph "?", "$" is left out (a title line cannot hold it), spaces at the
// ends are trimmed, and it is cut to the box.
std::string PrintableTitle(std::string_view text);

// The title box: the lines centred in a frame of double lines, itself centred
// on rows of 80 columns. UTF-8 in and out.
std::vector<std::string> TitleBox(const std::vector<std::string>& lines);

}  // namespace tuneplay::tool
