/*
 * Recognises --help and --version as the first argument and prints the answer, leaving the exit
 * code to be returned by the caller.
 */
#include "common/program_info.h"

#include <cstdio>
#include <string>

namespace program_info {

Request RequestOf(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return Request::kNone;
  const std::string_view first = argv[1];
  if (first == "--help") return Request::kHelp;
  if (first == "--version") return Request::kVersion;
  return Request::kNone;
}

std::optional<int> Answer(int argc, const char* const* argv, std::string_view name,
                          std::string_view usage) {
  std::string text;
  switch (RequestOf(argc, argv)) {
    case Request::kNone:
      return std::nullopt;
    case Request::kHelp:
      text = usage;
      break;
    case Request::kVersion:
      text = std::string(name) + " " + PROJECT_VERSION + "\n";
      break;
  }
  // Output is buffered, so a full disk may show only at the flush; both must succeed for exit code
  // 0.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace program_info
