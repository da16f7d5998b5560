#include "common/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "common/full_write.h"
#include "common/terminal_recovery.h"

namespace terminal {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGINT,  SIGPIPE, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                  SIGABRT, SIGTRAP,   SIGSYS,  SIGXCPU, SIGXFSZ};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// ---- What the signal handlers use. Global because a handler has no other
// way to reach it; changed by the main code only with the signals blocked.

int g_fd = -1;
termios g_saved{};  // the settings found, put back on every way out
termios g_mine{};   // the program's modes
int g_savedFileFlags = 0;
volatile sig_atomic_t g_active = 0;    // the terminal is in the program's modes
volatile sig_atomic_t g_wantBack = 0;  // given back for a stop: take it again when continued
// The news for the main code: atomic, so that taking one needs no system
// call and loses nothing to a handler running meanwhile.
std::atomic<int> g_resized{0};
std::atomic<int> g_continued{0};
std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free atomics");
void (*volatile g_beforeStop)() = nullptr;
void (*volatile g_afterContinue)() = nullptr;
int g_wakeRead = -1;
int g_wakeWrite = -1;

// Prepared bytes: what takes the terminal and what gives it back.
constexpr std::size_t kBytesCapacity = 128;
struct Prepared {
  char bytes[kBytesCapacity];
  std::size_t length = 0;
  void Set(std::string_view text) {
    length = text.size() < kBytesCapacity ? text.size() : kBytesCapacity;
    std::memcpy(bytes, text.data(), length);
  }
  std::string_view View() const { return {bytes, length}; }
};
Prepared g_enterBytes;
Prepared g_leaveBytes;  // standard part and the program's extra

// Where the settings found are kept while the program holds the terminal,
// for --reset-terminal after a SIGKILL; removed on every other way out.
// The folder goes too when it is left empty.
char g_recoveryPath[256] = "";
char g_recoveryFolder[256] = "";
volatile sig_atomic_t g_recoveryKept = 0;

void ForgetRecovery() {
  if (!g_recoveryKept) return;
  g_recoveryKept = 0;
  unlink(g_recoveryPath);
  rmdir(g_recoveryFolder);
}

bool Foreground() { return tcgetpgrp(g_fd) == getpgrp(); }

void Wake() {
  if (g_wakeWrite < 0) return;
  const char byte = 'w';
  [[maybe_unused]] const ssize_t ignored = write(g_wakeWrite, &byte, 1);
}

// Runs in handlers too: prepared bytes, fcntl, write, tcsetattr only.
void GiveBack() {
  if (!g_active) return;
  g_active = 0;
  if (!Foreground()) return;
  fcntl(g_fd, F_SETFL, g_savedFileFlags);
  common::WriteFully(g_fd, g_leaveBytes.View());
  tcsetattr(g_fd, TCSANOW, &g_saved);
}

void TakeAgainIfWanted() {
  if (!g_wantBack || !Foreground()) return;
  g_wantBack = 0;
  tcsetattr(g_fd, TCSANOW, &g_mine);
  common::WriteFully(g_fd, g_enterBytes.View());
  g_active = 1;
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  for (int s : kStopSignals) sigaddset(&set, s);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Every other handled signal waits while one runs, SIGTTOU included, so
  // that tcsetattr() from a handler never stops the program.
  action.sa_mask = HandledSignals();
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

bool IgnoredAtStart(int signal) {
  struct sigaction before {};
  sigaction(signal, nullptr, &before);
  return before.sa_handler == SIG_IGN;
}

void OnEnding(int signal) {
  GiveBack();
  ForgetRecovery();
  g_wantBack = 0;
  // SA_RESETHAND made the action the default again: once this returns, the
  // signal raised here (or the fault, happening again) ends the program.
  raise(signal);
}

void OnStop(int signal) {
  const int savedErrno = errno;
  if (g_beforeStop != nullptr) g_beforeStop();
  if (g_active) g_wantBack = 1;
  GiveBack();
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);  // stops here until continued
  sigprocmask(SIG_BLOCK, &only, nullptr);
  Install(signal, OnStop, SA_RESTART);
  TakeAgainIfWanted();
  if (g_afterContinue != nullptr) g_afterContinue();
  g_continued = 1;
  Wake();
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  TakeAgainIfWanted();  // continued in the background first, now in front
  if (g_afterContinue != nullptr) g_afterContinue();
  g_continued = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  g_resized = 1;
  Wake();
  errno = savedErrno;
}

void OnInterrupt(int) {
  const int savedErrno = errno;
  g_interrupts.fetch_add(1);
  Wake();
  errno = savedErrno;
}

// Blocks the handled signals for the life of the object.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = HandledSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

termios ProgramModes(const termios& found, const SessionModes& modes) {
  termios mine = found;
  mine.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  if (!modes.outputProcessing) mine.c_oflag &= ~OPOST;
  mine.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  if (modes.signalKeys)
    mine.c_cc[VQUIT] = _POSIX_VDISABLE;  // Ctrl-\ is a key
  else
    mine.c_lflag &= ~ISIG;
  mine.c_cflag &= ~(CSIZE | PARENB);
  mine.c_cflag |= CS8;
  mine.c_cc[VMIN] = 1;
  mine.c_cc[VTIME] = 0;
  return mine;
}

// xterm's meta-sends-escape (1036): saved and set, restored at the end.
constexpr std::string_view kMetaOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaBack = "\x1b[?1036r";

std::string EnterBytes(const SessionModes& modes, const Capabilities& capabilities) {
  std::string bytes;
  if (!capabilities.controlSequences) return bytes;
  if (modes.alternateScreen && capabilities.alternateScreen) bytes += "\x1b[?1049h";
  if (modes.hideCursor) bytes += "\x1b[?25l";
  bytes += kMetaOn;
  return bytes;
}

std::string LeaveBytes(const SessionModes& modes, const Capabilities& capabilities,
                       std::string_view extra) {
  std::string bytes;
  if (!capabilities.controlSequences) return bytes;
  // CAN ends an escape sequence cut short by the signal.
  // The program's extra comes before the normal screen is back, so that a
  // clearing clears the picture, not the shell's screen.
  bytes = "\x18\x1b[0m";
  bytes += extra;
  bytes += "\x1b[?25h";  // also where a program hid it only while drawing
  bytes += kMetaBack;
  if (modes.alternateScreen && capabilities.alternateScreen) bytes += "\x1b[?1049l";
  return bytes;
}

SessionModes g_modes;
Capabilities g_capabilities;

// A job started in the background waits, stopped, until the shell brings it
// to the foreground. Setting the terminal's settings as they are changes
// nothing, but from the background (with SIGTTOU not blocked) the kernel
// stops the job's process group for it, exactly as for any background job
// that sets the terminal, and restarts the call once the job is continued:
// it returns when the group owns the terminal. EIO: the group is orphaned
// (no shell looks after it), cannot stop, and nobody would bring it forward.
bool WaitForForeground(int fd) {
  termios now{};
  if (tcgetattr(fd, &now) != 0) return true;  // Enter() finds out
  while (tcsetattr(fd, TCSANOW, &now) != 0)
    if (errno != EINTR) return errno != EIO;
  return true;
}

}  // namespace

std::unique_ptr<Session> Session::Open(int fd, const SessionModes& modes,
                                       const Capabilities& capabilities, std::string& problem) {
  const bool owned = fd < 0;
  if (owned) fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios found{};
  if (fd < 0 || tcgetattr(fd, &found) != 0) {
    problem = std::string("no terminal (") + std::strerror(errno) + ")";
    if (owned && fd >= 0) close(fd);
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    problem = std::strerror(errno);
    if (owned) close(fd);
    return nullptr;
  }
  std::unique_ptr<Session> session(new Session(fd, owned));
  {
    const SignalsHeld held;
    g_fd = fd;
    g_wakeRead = wake[0];
    g_wakeWrite = wake[1];
    g_modes = modes;
    g_capabilities = capabilities;
    g_mine = ProgramModes(found, modes);
    g_enterBytes.Set(EnterBytes(modes, capabilities));
    g_leaveBytes.Set(LeaveBytes(modes, capabilities, ""));
    const std::string recovery = RecoveryFile(fd);
    if (recovery.size() < sizeof g_recoveryPath) {
      std::memcpy(g_recoveryPath, recovery.c_str(), recovery.size() + 1);
      const std::size_t folderLength = recovery.rfind('/') + 1;  // 0 when there is none
      std::memcpy(g_recoveryFolder, recovery.c_str(), folderLength);
      g_recoveryFolder[folderLength] = '\0';
    }
    for (int signal : kEndingSignals) {
      if (IgnoredAtStart(signal)) continue;
      if (signal == SIGINT && modes.interruptIsBreak)
        Install(signal, OnInterrupt, SA_RESTART);
      else if (signal == SIGPIPE && modes.ignoreBrokenPipe)
        ::signal(signal, SIG_IGN);
      else
        Install(signal, OnEnding, SA_RESETHAND);
    }
    for (int signal : kStopSignals)
      if (!IgnoredAtStart(signal)) Install(signal, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGWINCH, OnResize, SA_RESTART);
  }
  return session;
}

Session::~Session() {
  Leave();
  if (owned_) close(fd_);
}

bool Session::Enter() {
  if (g_active) return true;
  if (!WaitForForeground(fd_)) return false;
  const SignalsHeld held;
  // Saved now, not at Open: the terminal is put back as it was when taken.
  tcgetattr(fd_, &g_saved);
  g_savedFileFlags = fcntl(fd_, F_GETFL);
  g_mine = ProgramModes(g_saved, g_modes);
  g_recoveryKept =
      KeepForRecovery(g_recoveryPath, g_saved, LeaveBytes(g_modes, g_capabilities, "")) ? 1 : 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the start stay.
  tcsetattr(fd_, TCSANOW, &g_mine);
  common::WriteFully(fd_, g_enterBytes.View());
  if (g_modes.nonBlockingOutput) fcntl(fd_, F_SETFL, g_savedFileFlags | O_NONBLOCK);
  g_active = 1;
  return true;
}

void Session::Leave() {
  const SignalsHeld held;
  g_wantBack = 0;
  GiveBack();
  ForgetRecovery();
}

bool Session::Entered() const { return g_active != 0; }

int Session::WakeDescriptor() const { return g_wakeRead; }

bool Session::Write(std::string_view bytes) { return common::WriteFully(fd_, bytes); }

bool Session::Size(int& columns, int& rows) const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

namespace {

void DrainWake() {
  char drain[64];
  while (read(g_wakeRead, drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {
  }
}

// Nothing to take costs no system call: the wake descriptor is emptied only
// when there was news, and before the news is taken, so that news coming
// meanwhile leaves its byte behind (poll() then wakes for it).
bool TakeFlag(std::atomic<int>& flag) {
  if (flag.load(std::memory_order_relaxed) == 0) return false;
  DrainWake();
  return flag.exchange(0) != 0;
}

}  // namespace

void Session::ClearWake() { DrainWake(); }

bool Session::TakeResized() { return TakeFlag(g_resized); }

bool Session::TakeContinued() {
  if (!TakeFlag(g_continued)) return false;
  const SignalsHeld held;
  // Stopped by SIGSTOP, which no handler sees, the shell may have set its
  // own modes meanwhile.
  if (g_active && Foreground()) tcsetattr(fd_, TCSANOW, &g_mine);
  return true;
}

int Session::TakeInterrupts() {
  if (g_interrupts.load(std::memory_order_relaxed) == 0) return 0;
  DrainWake();
  return g_interrupts.exchange(0);
}

void Session::SetStopHooks(void (*beforeStop)(), void (*afterContinue)()) {
  const SignalsHeld held;
  g_beforeStop = beforeStop;
  g_afterContinue = afterContinue;
}

void Session::SetLeaveExtra(std::string_view bytes) {
  const SignalsHeld held;
  g_leaveBytes.Set(LeaveBytes(g_modes, g_capabilities, bytes));
}

}  // namespace terminal
