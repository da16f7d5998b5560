#pragma once

namespace tuneplay {

// The terminal for the length of a run. When standard input is a terminal it
// goes into no-echo, non-canonical mode, Enter kept as 13 (signal keys stay
// on, so Ctrl-C still ends the program); the colours set on the screen are
// reset at the end. Both are undone on every way out: the end of the run,
// and SIGINT, SIGTERM and SIGHUP, after which the program still dies by that
// signal (unless it was ignored on entry, as in a background job). A stop
// (Ctrl-Z) gives the terminal back too, and the continued program takes it
// again.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool InputIsTerminal() const;
  // Colours were set on the terminal behind this descriptor.
  void ColoursSetOn(int fd);
};

}  // namespace tuneplay
