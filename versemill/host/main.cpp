// versemill on a Linux terminal: the core's program with the terminal host.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/program_info.h"
#include "common/terminal_recovery.h"
#include "core/program.h"
#include "host/print_platform.h"
#include "host/terminal_platform.h"
#include "host/word_file.h"

int main(int argc, char** argv) {
  std::string usage =
      "usage: versemill\n"
      "       versemill --print [N]\n"
      "       versemill --reset-terminal\n"
      "Composes a three-line verse at each key press on an 80 x 25 screen in the\n"
      "terminal. Enter clears the verses, Q ends the program.\n"
      "With --print, writes N verses (1 unless given, up to 10000) to standard\n"
      "output as plain text, with an empty line between two, and ends.\n"
      "--reset-terminal, typed after a kill -9 left the terminal broken, puts back\n"
      "the settings and screen it had before the program.\n"
      "The words are read from the first haiku.dat found in:\n";
  // The same folder list that PrintPlatform gives its WordFile, so the help names the places that
  // are really searched.
  for (const std::string& folder :
       versemill::host::WordFileFolders(versemill::host::ExecutablePath())) {
    usage += "  " + (folder == "." ? std::string("the current folder") : folder) + "\n";
  }
  // Both answers come before any platform exists: a value is the exit code of an option already
  // dealt with, an empty result lets the start go on.
  if (const auto exitCode = program_info::Answer(argc, argv, "versemill", usage)) return *exitCode;
  if (const auto exitCode = terminal::AnswerReset(argc, argv, "versemill")) return *exitCode;
  if (argc >= 2 && std::string_view(argv[1]) == "--print") {
    // With nothing after --print the span is empty, which counts as one verse.
    const auto verses = versemill::host::PrintedVerseCount({argv + 2, argv + argc});
    if (!verses) {
      std::fprintf(stderr, "versemill: --print takes a number of verses from 1 to %d\n",
                   versemill::host::kMostPrintedVerses);
      return 2;
    }
    versemill::host::PrintPlatform platform(*verses, STDOUT_FILENO);
    // PrintPlatform leaves the process through _exit once the last verse is written, so a finished
    // print run does not come back here and go on to the terminal start.
    versemill::RunVersemill(platform);
  }
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  std::string message;
  // A start that fails leaves its reason in message and ends with 1; a bad --print argument ends
  // with 2.
  auto platform = versemill::host::TerminalPlatform::Start(message);
  if (!platform) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  versemill::RunVersemill(*platform);
}
