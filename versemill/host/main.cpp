// versemill on a Linux terminal: the core's program with the terminal host.
#include <clocale>
#include <cstdio>
#include <string>

#include "common/program_info.h"
#include "core/program.h"
#include "host/terminal_platform.h"
#include "host/word_file.h"

int main(int argc, char** argv) {
  std::string usage =
      "usage: versemill\n"
      "Composes a three-line verse at each key press on an 80 x 25 screen in the\n"
      "terminal. Enter clears the verses, Q ends the program.\n"
      "The words are read from the first haiku.dat found in:\n";
  for (const std::string& folder :
       versemill::host::WordFileFolders(versemill::host::ExecutablePath())) {
    usage += "  " + (folder == "." ? std::string("the current folder") : folder) + "\n";
  }
  if (const auto exitCode = program_info::Answer(argc, argv, "versemill", usage)) return *exitCode;
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  std::string message;
  auto platform = versemill::host::TerminalPlatform::Start(message);
  if (!platform) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  versemill::RunVersemill(*platform);
}
