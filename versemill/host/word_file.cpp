#include "host/word_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace versemill::host {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// errno as the Platform wants it: 1..255.
int ErrorCode(int error) {
  if (error <= 0) return EIO;
  return error > 255 ? EIO : error;
}

}  // namespace

std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                std::string_view wanted) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::string(wanted);
  std::optional<std::string> best;
  bool exact = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == wanted) {
      exact = true;
      break;
    }
    if (EqualIgnoringCase(name, wanted) && (!best || name < *best)) best = std::string(name);
  }
  closedir(dir);
  if (exact) return std::string(wanted);
  return best;
}

std::vector<std::string> WordFileFolders(std::string_view executable) {
  const std::filesystem::path path(executable);
  if (!path.is_absolute()) return {"."};
  return {".", (path.parent_path().parent_path() / "share" / "versemill").string()};
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::optional<std::string> FindWordFile(const std::vector<std::string>& folders,
                                        std::string_view name) {
  for (const std::string& folder : folders) {
    const std::optional<std::string> entry = FindNameIgnoringCase(folder, name);
    if (!entry) continue;
    const std::string path = folder + "/" + *entry;
    // An entry that is not there (the folder could not be listed) sends the
    // search on; any other answer, even an error, is this folder's file.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 || errno != ENOENT) return path;
  }
  return std::nullopt;
}

WordFile::~WordFile() {
  if (fd_ >= 0) ::close(fd_);
}

int WordFile::Open() {
  if (fd_ >= 0) return EMFILE;
  const std::optional<std::string> path = FindWordFile(folders_, name_);
  if (!path) return ENOENT;
  // O_NONBLOCK keeps a FIFO of that name from blocking the open; it is
  // refused below with the other files that are not plain files, and a plain
  // file's reads ignore it.
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ErrorCode(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return ErrorCode(error);
  }
  // Only a plain file can be read as a word list: a directory can't be opened
  // as a file on the original system either, and a FIFO or a device such as
  // /dev/zero could block or never end.
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
  }
  fd_ = fd;
  return 0;
}

int WordFile::Read(std::span<std::uint8_t> buffer, std::size_t& bytesRead) {
  bytesRead = 0;
  if (fd_ < 0) return EBADF;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n >= 0) {
      bytesRead = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return ErrorCode(errno);
  }
}

int WordFile::Close() {
  if (fd_ < 0) return EBADF;
  const int fd = fd_;
  fd_ = -1;
  // Linux closes the descriptor even when close reports EINTR: no retry.
  if (::close(fd) != 0 && errno != EINTR) return ErrorCode(errno);
  return 0;
}

}  // namespace versemill::host
