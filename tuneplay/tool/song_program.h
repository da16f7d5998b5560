#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A song program is the player's executable image with a song block behind it.
namespace tuneplay::tool {

struct SongProgram {
  std::span<const std::uint8_t> player;  // the executable image proper
  std::span<const std::uint8_t> block;   // everything behind it
};

// Splits a program file at the end of its ELF image; no value when the file
// is no 64-bit ELF program.
std::optional<SongProgram> SplitSongProgram(std::span<const std::uint8_t> file);

}  // namespace tuneplay::tool
