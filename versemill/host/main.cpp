// versemill on a Linux terminal: the core's program with the terminal host.
#include <clocale>
#include <cstdio>
#include <string>

#include "core/program.h"
#include "host/terminal_platform.h"

int main() {
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  std::string message;
  auto platform = versemill::host::TerminalPlatform::Start(message);
  if (!platform) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  versemill::RunVersemill(*platform);
}
