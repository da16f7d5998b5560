#include "host/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tuneplay {

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& whyNot) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    whyNot = std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    whyNot = "read error";
    return false;
  }
  return true;
}

}  // namespace tuneplay
