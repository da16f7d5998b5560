#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace versemill::host {

// The name of the entry of `directory` to open for `wanted` as the DOS file
// system would: the exact name when there is an entry of that name, else the
// first (in byte order) whose name equals it without regard to ASCII case;
// nullopt when there is none. When the directory cannot be listed, the exact
// name (the open then tells what is wrong).
std::optional<std::string> FindNameIgnoringCase(const std::string& directory,
                                                std::string_view wanted);

// The word file "haiku.dat", looked for in a directory (the current working
// directory in the program). Results are 0 or an errno value.
class WordFile {
 public:
  explicit WordFile(std::string directory = ".", std::string name = "haiku.dat")
      : directory_(std::move(directory)), name_(std::move(name)) {}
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
  std::string directory_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace versemill::host
