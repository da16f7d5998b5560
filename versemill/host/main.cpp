// versemill on a Linux terminal: the core's program with the terminal host.
#include <clocale>
#include <cstdio>
#include <string>

#include "common/program_info.h"
#include "common/terminal_recovery.h"
#include "core/program.h"
#include "host/terminal_platform.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: versemill\n"
      "       versemill --reset-terminal\n"
      "Composes a three-line verse at each key press on an 80 x 25 screen in the\n"
      "terminal. Enter clears the verses, Q ends the program.\n"
      "The words are read from haiku.dat in the current folder; the shipped one\n"
      "is installed as " VERSEMILL_SHIPPED_WORDS
      ".\n"
      "--reset-terminal, typed after a kill -9 left the terminal broken, puts back\n"
      "the settings and screen it had before the program.\n";
  if (const auto exitCode = program_info::Answer(argc, argv, "versemill", kUsage)) return *exitCode;
  if (const auto exitCode = terminal::AnswerReset(argc, argv, "versemill")) return *exitCode;
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  std::string message;
  auto platform = versemill::host::TerminalPlatform::Start(message);
  if (!platform) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  versemill::RunVersemill(*platform);
}
