#include "host/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "host/terminal_text.h"

namespace tuneplay {
namespace {

// Static, for the signal handlers: what to put back.
termios savedMode{};
volatile sig_atomic_t modeSaved = 0;
volatile sig_atomic_t colourFd = -1;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Which of them got the handler; one ignored on entry stays ignored.
bool handled[std::size(kSignals)] = {};

// Only async-signal-safe calls: it also runs inside the signal handlers.
void Restore() {
  if (modeSaved != 0) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  if (colourFd >= 0) {
    const ssize_t ignored = write(colourFd, kResetAttributes.data(), kResetAttributes.size());
    static_cast<void>(ignored);
  }
}

void RestoreAndDie(int signalNumber) {
  Restore();
  // The handler was reset to the default on entry; the signal, blocked while
  // the handler runs, ends the program as soon as it returns.
  raise(signalNumber);
}

}  // namespace

TerminalSession::TerminalSession() {
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedMode) == 0) {
    termios mode = savedMode;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Enter reads as 13, as on the PC, not turned into a line feed.
    mode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    modeSaved = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  struct sigaction action {};
  action.sa_handler = RestoreAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction before {};
    sigaction(kSignals[i], nullptr, &before);
    handled[i] = before.sa_handler != SIG_IGN;
    if (handled[i]) sigaction(kSignals[i], &action, nullptr);
  }
}

TerminalSession::~TerminalSession() {
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (handled[i]) sigaction(kSignals[i], &original, nullptr);
  }
  Restore();
  modeSaved = 0;
  colourFd = -1;
}

bool TerminalSession::InputIsTerminal() const { return modeSaved != 0; }

void TerminalSession::ColoursSetOn(int fd) { colourFd = fd; }

}  // namespace tuneplay
