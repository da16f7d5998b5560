#include <clocale>
#include <cstdio>
#include <string>

#include "common/program_info.h"
#include "common/terminal_recovery.h"
#include "core/program.h"
#include "terminal_host.h"
#include "window_host.h"

// The window when a graphical display can be opened, else the terminal;
// with neither, one line on stderr about what is missing.
int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: cellwave\n"
      "       cellwave --reset-terminal\n"
      "Runs a cell automaton, one generation after another, in a window, or in\n"
      "the terminal when there is no graphical display. Any key ends it.\n"
      "--reset-terminal, typed after a kill -9 left the terminal broken, puts back\n"
      "the settings and screen it had before the program.\n";
  if (const auto exitCode = program_info::Answer(argc, argv, "cellwave", kUsage)) return *exitCode;
  if (const auto exitCode = terminal::AnswerReset(argc, argv, "cellwave")) return *exitCode;
  std::string displayProblem;
  if (auto window = cellwave::WindowHost::Open(displayProblem)) {
    cellwave::Run(*window);
    return window->ExitCode();
  }
  std::string terminalProblem;
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  if (auto terminal = cellwave::TerminalHost::Open(terminalProblem)) {
    cellwave::Run(*terminal);
    return terminal->ExitCode();
  }
  std::fprintf(stderr, "cellwave: no graphical display (%s) and %s\n", displayProblem.c_str(),
               terminalProblem.c_str());
  return 1;
}
