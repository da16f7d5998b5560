/*
 * Takes over the controlling terminal and gives it back, also when a signal ends the program. Open
 * comes first, then Enter and Leave in turn; the destructor leaves and closes. Enter saves the
 * state it finds in file-level variables because a signal handler is passed no object, and Leave
 * and the handler both restore through RestoreTerminal. The signals are blocked while Enter or
 * Leave changes that state, so the handler does not see it half set.
 */
#include "terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

namespace cellwave {

namespace {

// Alternate screen (saving the cursor), cursor hidden.
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l";
// End any synchronized update left open, colours reset, cursor shown, back
// to the normal screen with the cursor where it was.
constexpr std::string_view kLeaveSequence = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, set before it is installed.
int restoreFd = -1;
int savedFileFlags = 0;
termios savedSettings{};
// Nonzero while there is a terminal to restore. Leave and the handler clear it before restoring,
// so that happens once.
volatile std::sig_atomic_t restorePending = 0;
struct sigaction previousActions[std::size(kRestoringSignals)];

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Only async-signal-safe calls: it also runs inside the signal handler.
void RestoreTerminal() {
  const int savedErrno = errno;
  // Blocking output comes back first: WriteAll gives up on EAGAIN, which could cut the sequence
  // short.
  fcntl(restoreFd, F_SETFL, savedFileFlags);
  WriteAll(restoreFd, kLeaveSequence);
  tcsetattr(restoreFd, TCSANOW, &savedSettings);
  errno = savedErrno;
}

void OnRestoringSignal(int signalNumber) {
  if (restorePending != 0) {
    restorePending = 0;
    RestoreTerminal();
  }
  // The raised signal stays blocked until this handler returns; then the default action ends the
  // program.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void BlockRestoringSignals(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kRestoringSignals) sigaddset(&set, s);
  sigprocmask(how, &set, nullptr);
}

}  // namespace

TerminalSession::~TerminalSession() {
  Leave();
  if (fd_ >= 0) close(fd_);
}

bool TerminalSession::Open(std::string& problem) {
  fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (fd_ < 0 || tcgetattr(fd_, &settings) != 0) {
    problem = std::string("/dev/tty: ") + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void TerminalSession::Enter() {
  // A second Enter would save raw mode as the settings to go back to.
  if (entered_ || fd_ < 0) return;
  BlockRestoringSignals(SIG_BLOCK);
  restoreFd = fd_;
  savedFileFlags = fcntl(fd_, F_GETFL);
  tcgetattr(fd_, &savedSettings);
  for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = OnRestoringSignal;
    sigemptyset(&action.sa_mask);
    // Keeps another of these signals from interrupting the restore.
    for (const int s : kRestoringSignals) sigaddset(&action.sa_mask, s);
    sigaction(kRestoringSignals[i], nullptr, &previousActions[i]);
    // A signal the program was started to ignore stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) {
      sigaction(kRestoringSignals[i], &action, nullptr);
    }
  }
  termios raw = savedSettings;
  cfmakeraw(&raw);
  tcsetattr(fd_, TCSANOW, &raw);
  WriteAll(fd_, kEnterSequence);
  // Set after the enter sequence, which WriteAll could otherwise drop when the terminal's queue is
  // full.
  fcntl(fd_, F_SETFL, savedFileFlags | O_NONBLOCK);
  restorePending = 1;
  entered_ = true;
  BlockRestoringSignals(SIG_UNBLOCK);
}

void TerminalSession::Leave() {
  if (!entered_) return;
  BlockRestoringSignals(SIG_BLOCK);
  restorePending = 0;
  RestoreTerminal();
  for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
    // A signal held back until the unblock below meets its earlier action, with the terminal
    // already restored.
    sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
  }
  entered_ = false;
  BlockRestoringSignals(SIG_UNBLOCK);
}

void TerminalSession::Size(int& columns, int& rows) const {
  winsize size{};
  // A terminal may report 0 x 0 when its size was not set.
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  } else {
    columns = 80;
    rows = 24;
  }
}

}  // namespace cellwave
