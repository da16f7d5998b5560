#include "host/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tuneplay {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Closes the file on every way out.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool ReadFileBytes(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes,
                   std::string& whyNot) {
  bytes.clear();
  const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    whyNot = std::strerror(errno);
    return false;
  }
  // The buffer is made once, never grown (growing would hold the old and the
  // new one at once): a regular file says its size, anything else may fill
  // the bound. Only the pages read into are ever touched.
  struct stat status {};
  const bool sized = ::fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode);
  bytes.reserve((sized ? std::min(static_cast<std::size_t>(status.st_size), most) : most) + 1);
  // One byte past the bound tells a file of exactly `most` bytes from a larger one.
  while (bytes.size() <= most) {
    const std::size_t filled = bytes.size();
    bytes.resize(filled + std::min(kChunk, most + 1 - filled));
    const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) {
      bytes.resize(filled);
      continue;
    }
    if (got < 0) {
      whyNot = std::string("read error: ") + std::strerror(errno);
      bytes.clear();
      return false;
    }
    bytes.resize(filled + static_cast<std::size_t>(got));
    if (got == 0) return true;
  }
  whyNot = "too large (more than " + std::to_string(most) + " bytes)";
  bytes.clear();
  return false;
}

}  // namespace tuneplay
