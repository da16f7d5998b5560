#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The note list of a song program, read straight from its file: the song
// block that rides at the very end of the image ("TUNEHD*", the info fields,
// the title lines ending in "$", then 6-byte records). Read here on its own,
// so that the sound tests do not take the player's reader on trust.
namespace tuneplay::sound::analysis {

struct SongNote {
  std::uint16_t divisor;
  std::uint16_t duration;  // delay units
  std::uint16_t pause;     // delay units
};

struct SongProgram {
  bool showText = false;
  bool keyAbort = false;
  int plays = 1;
  std::vector<SongNote> notes;  // one play
};

// Finds the block: a marker whose block, as its counts say, ends exactly at
// the end of the file.
bool ReadSongProgram(const std::string& path, SongProgram& song, std::string& error);

// Durations and pauses as the delay takes them: above 1000 acts as 1000.
inline std::uint16_t EffectiveUnits(std::uint16_t units) { return units > 1000 ? 1000 : units; }
// The PIT count: 0 counts as 65,536.
inline std::uint32_t EffectiveDivisor(std::uint16_t divisor) {
  return divisor == 0 ? 65536u : divisor;
}

}  // namespace tuneplay::sound::analysis
