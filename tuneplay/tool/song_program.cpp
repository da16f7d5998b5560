#include "tool/song_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/full_write.h"
#include "core/elf_image.h"

namespace tuneplay::tool {
namespace {

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  return common::WriteFully(
      fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::optional<SongProgram> SplitSongProgram(std::span<const std::uint8_t> file) {
  const auto end = FindElfImageEnd(file);
  if (!end) return std::nullopt;
  return SongProgram{file.first(*end), file.subspan(*end)};
}

bool WriteSongProgram(const std::string& path, std::span<const std::uint8_t> player,
                      std::span<const std::uint8_t> block, std::string& whyNot) {
  const std::string temporary = path + ".partial";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  if (fd < 0) {
    whyNot = std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, player) && WriteAll(fd, block) && ::fchmod(fd, 0755) == 0;
  const int writeError = errno;
  if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    whyNot = std::strerror(written ? errno : writeError);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tuneplay::tool
