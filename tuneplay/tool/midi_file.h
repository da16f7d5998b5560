#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Standard MIDI Files, formats 0 and 1, read into timed notes: the times come
// from the file's tempo map (or its SMPTE frame rate), so a tempo change
// anywhere in any track moves every later note.
namespace tuneplay::tool {

// The largest file the reader takes: real songs are a few kilobytes, and a
// bound keeps a wrong file from filling memory.
inline constexpr std::size_t kMostMidiFileBytes = 4 * 1024 * 1024;

struct MidiNote {
  double start = 0;  // seconds from the start of the file
  double end = 0;
  int key = 0;      // 0-127, 60 is middle C
  int channel = 0;  // 1-16
  int track = 0;    // 1 for the first track chunk
};

struct MidiError {
  std::size_t offset = 0;  // the byte of the file where the problem lies
  std::string message;
};

struct MidiSong {
  std::vector<MidiNote> notes;          // by start, then by key
  std::string name;                     // the sequence name: the first track name in the file
  std::string karaokeTitle;             // the first "@T" text of a karaoke file, without "@T"
  std::vector<std::string> trackNames;  // by track, from the first
  double length = 0;                    // seconds to the last end of track
  std::optional<MidiError> error;
};

// Reads a whole file from its bytes. Never reads outside them; anything that
// breaks the format gives an error with the offset of the offending byte.
MidiSong ReadMidiFile(std::span<const std::uint8_t> bytes);

// Why a file of this many bytes is not read; no value when the size is fine.
std::optional<std::string> MidiFileSizeProblem(std::uintmax_t size);

}  // namespace tuneplay::tool
