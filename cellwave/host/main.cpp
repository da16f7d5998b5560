/*
 * Picks where the automaton is shown and runs it there. Requests that need no picture are answered
 * before any display is opened. A saver target comes next and is final: if it cannot be used, the
 * program ends instead of trying its own window. Otherwise the window is tried, then the terminal.
 * The exit code is 2 for an unusable target, 1 when nothing opens, else the host's own.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/program_info.h"
#include "common/terminal_recovery.h"
#include "core/program.h"
#include "saver_choice.h"
#include "saver_host.h"
#include "terminal_host.h"
#include "window_host.h"

// The window a screensaver daemon names, when it names one; else a window
// of its own when a graphical display can be opened, else the terminal;
// with neither, one line on stderr about what is missing.
int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: cellwave\n"
      "       cellwave --window-id ID | --root\n"
      "       cellwave --reset-terminal\n"
      "Runs a cell automaton, one generation after another, in a window, or in\n"
      "the terminal when there is no graphical display. Any key ends it.\n"
      "As a screensaver it draws into the X window ID (decimal or 0x hex; also\n"
      "from XSCREENSAVER_WINDOW) or the root window until SIGTERM or SIGINT.\n"
      "--reset-terminal, typed after a kill -9 left the terminal broken, puts back\n"
      "the settings and screen it had before the program.\n";
  if (const auto exitCode = program_info::Answer(argc, argv, "cellwave", kUsage)) return *exitCode;
  if (const auto exitCode = terminal::AnswerReset(argc, argv, "cellwave")) return *exitCode;
  const cellwave::SaverTarget target =
      cellwave::SaverTargetOf({argv + 1, argv + argc}, std::getenv("XSCREENSAVER_WINDOW"));
  if (target.kind == cellwave::SaverTarget::Kind::kInvalid) {
    std::fprintf(stderr, "cellwave: %s\n", target.problem.c_str());
    return 2;
  }
  if (target.kind != cellwave::SaverTarget::Kind::kNone) {
    std::string problem;
    auto saver = cellwave::SaverHost::Open(target, problem);
    if (!saver) {
      std::fprintf(stderr, "cellwave: %s\n", problem.c_str());
      return 1;
    }
    // Each pass is a whole run on the same host and connection. RestartRequested clears the
    // request it reports, so a further pass needs a new one.
    do {
      cellwave::Run(*saver);
    } while (saver->RestartRequested());
    return saver->ExitCode();
  }
  std::string displayProblem;
  // A failure here is not yet an error; its reason is kept for the last message, in case the
  // terminal fails too.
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
