#include "host/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/terminal_capabilities.h"

namespace versemill::host {
namespace {

// How long the rest of an escape sequence may take before an Esc counts as
// typed alone. Terminals send a sequence in one write; a person needs far
// longer than this between two keys.
constexpr int kEscapeTimeoutMs = 30;

// ---- State shared with the signal handlers (async-signal-safe use only) ----

int g_ttyFd = -1;
struct termios g_savedTermios {};
struct termios g_rawTermios {};
volatile sig_atomic_t g_rawActive = 0;
int g_wakeRead = -1;
int g_wakeWrite = -1;
volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

// What a handler writes to give the terminal back: cancel a sequence cut
// short, default colours, cursor shown at the program's cursor. Two buffers,
// so that the main code can prepare one while a handler may read the other.
constexpr std::size_t kRestoreCapacity = 64;
char g_restoreBytes[2][kRestoreCapacity];
volatile sig_atomic_t g_restoreLength[2] = {0, 0};
volatile sig_atomic_t g_restoreIndex = 0;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE,
                                 SIGILL,  SIGABRT, SIGTRAP, SIGSYS,    SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

void Wake() {
  if (g_wakeWrite >= 0) {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t ignored = write(g_wakeWrite, &byte, 1);
  }
}

void WriteAllFromSignal(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void RestoreFromSignal() {
  if (!g_rawActive || g_ttyFd < 0) return;
  const int index = g_restoreIndex;
  WriteAllFromSignal(g_ttyFd, g_restoreBytes[index],
                     static_cast<std::size_t>(g_restoreLength[index]));
  tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
}

void OnInterrupt(int) {
  const int saved = errno;
  g_interrupts = g_interrupts + 1;
  Wake();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  g_resized = 1;
  Wake();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  g_continued = 1;
  Wake();
  errno = saved;
}

// Installed with SA_RESETHAND: the re-raised signal takes the default action
// once this handler returns.
void OnFatalSignal(int signal) {
  RestoreFromSignal();
  g_rawActive = 0;
  raise(signal);
}

void InstallHandler(int signal, void (*handler)(int), int flags);

// A stop from outside (kill -TSTP): give the terminal back, stop, and take it
// again when continued (the main loop then repaints).
void OnStop(int) {
  const int saved = errno;
  const bool wasRaw = g_rawActive;
  RestoreFromSignal();
  g_rawActive = 0;
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stopOnly, previous;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopOnly, &previous);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  InstallHandler(SIGTSTP, OnStop, SA_RESTART);
  if (wasRaw && g_ttyFd >= 0) {
    tcsetattr(g_ttyFd, TCSANOW, &g_rawTermios);
    g_rawActive = 1;
  }
  g_continued = 1;
  Wake();
  errno = saved;
}

void InstallHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

bool SameTerminal(int fd, int ttyFd) {
  struct stat a {
  }, b{};
  if (fstat(fd, &a) != 0 || fstat(ttyFd, &b) != 0) return false;
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

void WriteAll(int fd, std::string_view bytes, bool& failed) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = true;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool QuerySize(int fd, int& columns, int& rows) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

std::string SizeText(int columns, int rows, bool utf8) {
  return std::to_string(columns) + (utf8 ? " \u00d7 " : " x ") + std::to_string(rows);
}

}  // namespace

std::unique_ptr<TerminalPlatform> TerminalPlatform::Start(std::string& message) {
  const bool utf8 = LocaleIsUtf8();
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    message = std::string("versemill: no controlling terminal to show the screen on (") +
              std::strerror(errno) + ")";
    return nullptr;
  }
  int columns = 0;
  int rows = 0;
  if (QuerySize(fd, columns, rows) && (columns < kColumns || rows < kRows)) {
    message = "versemill: the terminal is " + SizeText(columns, rows, utf8) +
              "; it needs at least " + SizeText(kColumns, kRows, utf8);
    close(fd);
    return nullptr;
  }
  struct termios saved {};
  if (tcgetattr(fd, &saved) != 0) {
    message = std::string("versemill: cannot use the terminal (") + std::strerror(errno) + ")";
    close(fd);
    return nullptr;
  }

  const ColourMode colourMode = ChooseColourMode(std::getenv("COLORTERM"), TerminalColourCount(fd));
  std::unique_ptr<TerminalPlatform> platform(
      new TerminalPlatform(fd, colourMode, utf8 ? GlyphMode::kUtf8 : GlyphMode::kAscii));
  platform->columns_ = columns;
  platform->rows_ = rows;

  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    message = std::string("versemill: ") + std::strerror(errno);
    return nullptr;
  }
  g_wakeRead = wake[0];
  g_wakeWrite = wake[1];
  g_ttyFd = fd;
  g_savedTermios = saved;
  g_rawTermios = saved;
  // Raw: every byte as typed (Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q and Ctrl-\ too),
  // nothing echoed, Enter as CR, output sent as written.
  g_rawTermios.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  g_rawTermios.c_oflag &= ~OPOST;
  g_rawTermios.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g_rawTermios.c_cflag &= ~(CSIZE | PARENB);
  g_rawTermios.c_cflag |= CS8;
  g_rawTermios.c_cc[VMIN] = 1;
  g_rawTermios.c_cc[VTIME] = 0;
  platform->PublishRestoreBytes();

  for (int signal : kFatalSignals) InstallHandler(signal, OnFatalSignal, SA_RESETHAND);
  InstallHandler(SIGINT, OnInterrupt, SA_RESTART);
  InstallHandler(SIGWINCH, OnResize, SA_RESTART);
  InstallHandler(SIGCONT, OnContinue, SA_RESTART);
  InstallHandler(SIGTSTP, OnStop, SA_RESTART);
  ::signal(SIGPIPE, SIG_IGN);  // a closed standard output is an error, not an end

  // TCSANOW, not TCSAFLUSH: keys typed before the start stay, as in the PC's
  // keyboard buffer.
  g_rawActive = 1;
  if (tcsetattr(fd, TCSANOW, &g_rawTermios) != 0) {
    g_rawActive = 0;
    message = std::string("versemill: cannot use the terminal (") + std::strerror(errno) + ")";
    return nullptr;
  }
  return platform;
}

TerminalPlatform::TerminalPlatform(int ttyFd, ColourMode colourMode, GlyphMode glyphMode)
    : ttyFd_(ttyFd), renderer_(colourMode, glyphMode), decoder_(glyphMode == GlyphMode::kUtf8) {
  for (Cell& cell : screen_.cells) cell = Cell{' ', StartupAttribute()};
  screen_.cursorColumn = 1;
  screen_.cursorRow = 1;
}

TerminalPlatform::~TerminalPlatform() {
  Leave();
  close(ttyFd_);
}

bool TerminalPlatform::BreakPending() const {
  return breakTyped_ || g_interrupts != interruptsSeen_;
}

void TerminalPlatform::TakeEvents(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& event : events) {
    if (event.isBreak)
      breakTyped_ = true;
    else
      keys_.push_back(event.key);
  }
}

void TerminalPlatform::HandleNotices() {
  if (g_continued) {
    g_continued = 0;
    // After a stop the shell may have set its own modes: raw again.
    if (!terminalGone_) {
      g_rawActive = 1;
      tcsetattr(ttyFd_, TCSANOW, &g_rawTermios);
    }
    renderer_.Invalidate();  // the terminal was someone else's meanwhile
    noticeShown_ = false;
    g_resized = 1;  // and may have changed size
  }
  if (g_resized) {
    g_resized = 0;
    int columns = 0;
    int rows = 0;
    if (QuerySize(ttyFd_, columns, rows)) {
      columns_ = columns;
      rows_ = rows;
      tooSmall_ = columns < kColumns || rows < kRows;
    }
    renderer_.Invalidate();  // a resized terminal may have moved or lost cells
    noticeShown_ = false;
  }
}

void TerminalPlatform::CollectInput(int timeoutMs) {
  HandleNotices();
  if (terminalGone_) return;
  pollfd fds[2] = {{ttyFd_, POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0) return;  // EINTR: the caller looks again
  std::vector<KeyEvent> events;
  if (ready == 0) {
    if (timeoutMs > 0 && decoder_.Pending()) {
      decoder_.Timeout(events);
      TakeEvents(events);
    }
    return;
  }
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(g_wakeRead, drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t bytes[4096];
    const ssize_t n = read(ttyFd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.Feed(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(n)), events);
      TakeEvents(events);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal went away: end as after a break.
      terminalGone_ = true;
      breakTyped_ = true;
    }
  }
  HandleNotices();
}

KeyPress TerminalPlatform::WaitKey() {
  for (;;) {
    if (BreakPending()) return KeyPress{0, 0};
    if (!keys_.empty()) {
      const KeyPress key = keys_.front();
      keys_.pop_front();
      return key;
    }
    CollectInput(0);  // keys already typed: no need to show anything yet
    if (BreakPending() || !keys_.empty()) continue;
    Show();
    CollectInput(decoder_.Pending() ? kEscapeTimeoutMs : -1);
  }
}

bool TerminalPlatform::TakeBreak() {
  CollectInput(0);  // a Ctrl-C typed meanwhile counts at once, as the PC's interrupt did
  const bool pending = BreakPending();
  breakTyped_ = false;
  interruptsSeen_ = g_interrupts;
  return pending;
}

void TerminalPlatform::DiscardKeys() {
  if (!terminalGone_) tcflush(ttyFd_, TCIFLUSH);
  keys_.clear();
  decoder_.Reset();
}

void TerminalPlatform::Bell() { WriteTerminal("\a"); }

TimeOfDay TerminalPlatform::ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour),
                   static_cast<std::uint8_t>(local.tm_min),
                   static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

void TerminalPlatform::WriteStandardOutput(std::string_view bytes) {
  if (SameTerminal(STDOUT_FILENO, ttyFd_)) {
    // It lands where the program's cursor is, as DOS wrote it: the screen must
    // be there first, and the renderer no longer knows where the cursor is.
    Show();
    WriteTerminal("\x1b[0m");
    renderer_.ForgetCursor();
    stdoutOnTerminal_ = true;
  }
  bool failed = false;
  WriteAll(STDOUT_FILENO, bytes, failed);  // nothing to be done about a failure
}

void TerminalPlatform::Exit(int code) {
  if (!stdoutOnTerminal_) Show();
  Leave();
  _exit(code & 0xFF);
}

void TerminalPlatform::Show() {
  HandleNotices();
  if (terminalGone_) return;
  if (tooSmall_) {
    if (!noticeShown_) {
      const bool utf8 = renderer_.glyphMode() == GlyphMode::kUtf8;
      WriteTerminal("\x1b[0m\x1b[H\x1b[2J versemill needs a terminal of at least " +
                    SizeText(kColumns, kRows, utf8) + ";\r\n this one is " +
                    SizeText(columns_, rows_, utf8) + ". Make it larger to go on.");
      noticeShown_ = true;
      renderer_.Invalidate();
    }
    return;
  }
  std::string out;
  renderer_.Render(screen_, out);
  if (!out.empty()) WriteTerminal(out);
  screenDrawn_ = true;
  PublishRestoreBytes();
}

void TerminalPlatform::WriteTerminal(std::string_view bytes) {
  if (terminalGone_) return;
  bool failed = false;
  WriteAll(ttyFd_, bytes, failed);
  if (failed && errno != EAGAIN) terminalGone_ = true;
}

void TerminalPlatform::PublishRestoreBytes() {
  std::string bytes = "\x18\x1b[0m\x1b[?25h";
  // Where the prompt should appear: at the program's cursor once the screen
  // is drawn; before that the terminal still shows what it showed.
  if (screenDrawn_ && !tooSmall_) bytes += CursorPosition(screen_.cursorColumn, screen_.cursorRow);
  const int next = 1 - g_restoreIndex;
  const std::size_t length = bytes.size() < kRestoreCapacity ? bytes.size() : kRestoreCapacity;
  std::memcpy(g_restoreBytes[next], bytes.data(), length);
  g_restoreLength[next] = static_cast<sig_atomic_t>(length);
  g_restoreIndex = next;
}

void TerminalPlatform::Leave() {
  if (!g_rawActive) return;
  WriteTerminal("\x1b[0m\x1b[?25h");
  g_rawActive = 0;
  if (!terminalGone_) tcsetattr(ttyFd_, TCSADRAIN, &g_savedTermios);
}

}  // namespace versemill::host
