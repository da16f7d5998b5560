#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace versemill::host {

// The name of the entry of `directory` to open for `wanted` as the DOS file
// system would: the exact name when there is an entry of that name, else the
// first (in byte order) whose name equals it without regard to ASCII case;
// nullopt when there is none. When the directory cannot be listed, the exact
// name (the open then tells what is wrong).
std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                std::string_view wanted);

// The folders versemill looks for its word file in, in order: the current
// folder, then the data folder of its installation, share/versemill beside
// the folder of the executable (`executable`: its absolute path, as
// ExecutablePath gives it; the current folder alone when it is not one).
std::vector<std::string> WordFileFolders(std::string_view executable);

// The absolute path of the running program, from /proc/self/exe; empty when
// the system does not tell.
std::string ExecutablePath();

// The path of the word file to open: in the first of `folders` that has an
// entry of that name (as FindNameIgnoringCase finds it), whatever kind of
// entry it is, so that a broken file there is reported rather than passed
// over; nullopt when no folder has one.
std::optional<std::string> FindWordFile(const std::vector<std::string>& folders,
                                        std::string_view name);

// The word file "haiku.dat", looked for in folders (WordFileFolders in the
// program). Results are 0 or an errno value.
class WordFile {
 public:
  explicit WordFile(std::vector<std::string> folders, std::string name = "haiku.dat")
      : folders_(std::move(folders)), name_(std::move(name)) {}
  ~WordFile();
  WordFile(const WordFile&) = delete;
  WordFile& operator=(const WordFile&) = delete;

  // Opens for reading only. A directory of that name is refused with EISDIR,
  // as DOS refused to open one as a file.
  int Open();
  // Up to buffer.size() bytes with read(2), retried after EINTR; bytesRead 0
  // with result 0 is the end of the file.
  int Read(std::span<std::uint8_t> buffer, std::size_t& bytesRead);
  int Close();

 private:
  std::vector<std::string> folders_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace versemill::host
