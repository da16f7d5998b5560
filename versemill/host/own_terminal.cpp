#include "host/own_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace versemill::host {

std::optional<dev_t> ControllingTerminalFromStat(std::string_view stat) {
  // The command name in parentheses may hold anything, spaces included: the
  // fields are counted from its closing parenthesis, the last in the text.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // After the name: state, ppid, pgrp, session, tty_nr.
  for (int field = 0; field < 4; ++field) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = rest.find(' ', start);
    if (end == std::string_view::npos) return std::nullopt;
    rest = rest.substr(end);
  }
  const std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  rest = rest.substr(start);
  long long ttyNumber = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ttyNumber);
  if (error != std::errc{} || end == rest.data() || ttyNumber <= 0) return std::nullopt;
  // Major in bits 15-8, minor in bits 31-20 and 7-0.
  const auto number = static_cast<unsigned long long>(ttyNumber);
  return makedev((number >> 8) & 0xFFF, (number & 0xFF) | ((number >> 12) & 0xFFF00));
}

bool StandardOutputIsControllingTerminal() {
  if (isatty(STDOUT_FILENO) != 1) return false;
  struct stat output {};
  if (fstat(STDOUT_FILENO, &output) != 0) return false;
  std::ifstream file("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::optional<dev_t> own = ControllingTerminalFromStat(text);
  return own && output.st_rdev == *own;
}

}  // namespace versemill::host
