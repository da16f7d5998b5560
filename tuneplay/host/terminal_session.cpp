#include "host/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "host/terminal_text.h"

namespace tuneplay {
namespace {

// Static, for the signal handlers: what to put back.
termios savedMode{};
termios playMode{};
volatile sig_atomic_t modeSaved = 0;
volatile sig_atomic_t colourFd = -1;

// Only async-signal-safe calls: it also runs inside the signal handlers.
void Restore() {
  if (modeSaved != 0) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  if (colourFd >= 0) {
    const ssize_t ignored = write(colourFd, kResetAttributes.data(), kResetAttributes.size());
    static_cast<void>(ignored);
  }
}

// SIGINT, SIGTERM and SIGHUP: the handler was reset to the default on
// entry, and the signal, raised again while blocked in here, ends the
// program as soon as the handler returns.
void RestoreAndDie(int signalNumber) {
  Restore();
  raise(signalNumber);
}

void Install(int signalNumber, void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = static_cast<int>(flags);
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// SIGTSTP (Ctrl-Z): the terminal goes back while the program is stopped, and
// the stop happens right here; once continued, the program takes the
// terminal again. Where the system discards the stop (a process group
// without a job-control shell), it simply goes on playing.
void StopWithTerminalBack(int) {
  const int savedErrno = errno;
  Restore();
  Install(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  if (modeSaved != 0) tcsetattr(STDIN_FILENO, TCSANOW, &playMode);
  Install(SIGTSTP, StopWithTerminalBack, 0);
  errno = savedErrno;
}

struct Handler {
  int signalNumber;
  void (*handler)(int);
  unsigned flags;
};
constexpr Handler kHandlers[] = {{SIGINT, RestoreAndDie, SA_RESETHAND},
                                 {SIGTERM, RestoreAndDie, SA_RESETHAND},
                                 {SIGHUP, RestoreAndDie, SA_RESETHAND},
                                 {SIGTSTP, StopWithTerminalBack, 0u}};
// Which of them got the handler; a signal ignored on entry stays ignored.
bool installed[std::size(kHandlers)] = {};

}  // namespace

TerminalSession::TerminalSession() {
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedMode) == 0) {
    playMode = savedMode;
    playMode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // Enter reads as 13, as on the PC, not turned into a line feed.
    playMode.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    playMode.c_cc[VMIN] = 1;
    playMode.c_cc[VTIME] = 0;
    modeSaved = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &playMode);
  }
  for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
    struct sigaction before {};
    sigaction(kHandlers[i].signalNumber, nullptr, &before);
    installed[i] = before.sa_handler != SIG_IGN;
    if (installed[i]) Install(kHandlers[i].signalNumber, kHandlers[i].handler, kHandlers[i].flags);
  }
}

TerminalSession::~TerminalSession() {
  for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
    if (installed[i]) Install(kHandlers[i].signalNumber, SIG_DFL, 0);
  }
  Restore();
  modeSaved = 0;
  colourFd = -1;
}

bool TerminalSession::InputIsTerminal() const { return modeSaved != 0; }

void TerminalSession::ColoursSetOn(int fd) { colourFd = fd; }

}  // namespace tuneplay
