/*
 * Splits a program file into two views that borrow the caller's bytes, which must outlive them.
 */
#include "tool/song_program.h"

#include "core/elf_image.h"

namespace tuneplay::tool {

std::optional<SongProgram> SplitSongProgram(std::span<const std::uint8_t> file) {
  const auto end = FindElfImageEnd(file);
  if (!end) return std::nullopt;
  return SongProgram{file.first(*end), file.subspan(*end)};
}

}  // namespace tuneplay::tool
