// versemill on a Linux terminal: the core's program with the terminal host.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/program_info.h"
#include "core/program.h"
#include "host/print_platform.h"
#include "host/terminal_platform.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: versemill\n"
      "       versemill --print [N]\n"
      "Composes a three-line verse at each key press on an 80 x 25 screen in the\n"
      "terminal. Enter clears the verses, Q ends the program.\n"
      "With --print, writes N verses (1 unless given, up to 10000) to standard\n"
      "output as plain text, with an empty line between two, and ends.\n"
      "The words are read from haiku.dat in the current folder; the shipped one\n"
      "is installed as " VERSEMILL_SHIPPED_WORDS ".\n";
  if (const auto exitCode = program_info::Answer(argc, argv, "versemill", kUsage)) return *exitCode;
  if (argc >= 2 && std::string_view(argv[1]) == "--print") {
    const auto verses = versemill::host::PrintedVerseCount({argv + 2, argv + argc});
    if (!verses) {
      std::fprintf(stderr, "versemill: --print takes a number of verses from 1 to %d\n",
                   versemill::host::kMostPrintedVerses);
      return 2;
    }
    versemill::host::PrintPlatform platform(*verses, STDOUT_FILENO);
    versemill::RunVersemill(platform);
  }
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  std::string message;
  auto platform = versemill::host::TerminalPlatform::Start(message);
  if (!platform) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  versemill::RunVersemill(*platform);
}
