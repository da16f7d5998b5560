#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tuneplay {

// Where the image proper of a 64-bit little-endian ELF file ends: the furthest
// of the section header table, the file range of every program header and of
// every section that has file bytes. Whatever follows is not the program's
// own (the song block rides there). No value when the bytes are not such a
// file or a table lies outside them.
std::optional<std::uint64_t> FindElfImageEnd(std::span<const std::uint8_t> file);

}  // namespace tuneplay
