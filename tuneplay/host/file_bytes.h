#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/song_block.h"

namespace tuneplay {

// The largest player image a song program may have; the shipped player is
// well under a megabyte.
inline constexpr std::size_t kMostPlayerImageBytes = std::size_t{64} << 20;
// The largest song program read: the largest player image with the largest
// block within the limits behind it.
inline constexpr std::size_t kMostSongProgramBytes = kMostPlayerImageBytes + kLargestSongBlock;

// Reads a whole file of at most `most` bytes. False, with the reason in
// whyNot, when it cannot be read or is larger ("too large ...").
bool ReadFileBytes(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes,
                   std::string& whyNot);

}  // namespace tuneplay
