#include <clocale>
#include <cstdio>
#include <string>

#include "core/program.h"
#include "terminal_host.h"
#include "window_host.h"

// The window when a graphical display can be opened, else the terminal;
// with neither, one line on stderr about what is missing.
int main() {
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
