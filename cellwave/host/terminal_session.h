#pragma once

#include <string>

namespace cellwave {

// The controlling terminal, opened as /dev/tty so that it is found even when
// standard input and output are redirected. While entered it is in raw mode
// (every key comes at once, nothing echoes, Ctrl-C is a key like any other),
// on the alternate screen with the cursor hidden, and its output does not
// block. Leaving puts back exactly the settings found; so does SIGINT, SIGTERM
// or SIGHUP, whose handler restores the terminal and then lets the signal end
// the program as usual. One session at a time.
class TerminalSession {
 public:
  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  // Opens the terminal; false with the reason in `problem`.
  bool Open(std::string& problem);
  void Enter();
  void Leave();

  int Descriptor() const { return fd_; }
  // The terminal's size in character cells now.
  void Size(int& columns, int& rows) const;

 private:
  int fd_ = -1;
  bool entered_ = false;
};

}  // namespace cellwave
