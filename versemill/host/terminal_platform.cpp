#include "host/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/full_write.h"
#include "common/terminal_capabilities.h"
#include "host/local_time.h"
#include "host/own_terminal.h"

namespace versemill::host {
namespace {

// A word-file read this long takes more than a moment: the screen is shown
// first (and again after each as much more), so that a huge line to skip
// does not keep it blank. Counted in bytes, not read off a clock: the clock
// is the verses' seed and is read only where the program reads it.
constexpr std::size_t kShowDuringReadEvery = 32 * 1024;

std::string SizeText(int columns, int rows, bool utf8) {
  return std::to_string(columns) + (utf8 ? " \u00d7 " : " x ") + std::to_string(rows);
}

}  // namespace

std::unique_ptr<TerminalPlatform> TerminalPlatform::Start(std::string& message) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    message = std::string("versemill: no controlling terminal to show the screen on (") +
              std::strerror(errno) + ")";
    return nullptr;
  }
  const terminal::Capabilities capabilities = terminal::ProbeCapabilities(fd);
  const bool utf8 = capabilities.utf8;
  if (!capabilities.controlSequences) {
    message = "versemill: the terminal (" + terminal::TermInMessages() +
              ") cannot show the screen: it takes no control sequences";
    close(fd);
    return nullptr;
  }
  terminal::SessionModes modes;
  modes.interruptIsBreak = true;
  modes.ignoreBrokenPipe = true;  // a closed standard output is an error, not an end
  std::string problem;
  auto session = terminal::Session::Open(fd, modes, capabilities, problem);
  if (!session) {
    message = "versemill: cannot use the terminal (" + problem + ")";
    close(fd);
    return nullptr;
  }
  int columns = 0;
  int rows = 0;
  if (session->Size(columns, rows) && (columns < kColumns || rows < kRows)) {
    message = "versemill: the terminal is " + SizeText(columns, rows, utf8) +
              "; it needs at least " + SizeText(kColumns, kRows, utf8);
    session.reset();
    close(fd);
    return nullptr;
  }
  std::unique_ptr<TerminalPlatform> platform(
      new TerminalPlatform(fd, std::move(session), ColourModeFor(capabilities.depth),
                           utf8 ? GlyphMode::kUtf8 : GlyphMode::kAscii));
  platform->columns_ = columns;
  platform->rows_ = rows;
  platform->PublishRestoreBytes();
  if (!platform->session_->Enter()) {
    message = std::string("versemill: ") + terminal::kNoForeground;
    return nullptr;
  }
  return platform;
}

TerminalPlatform::TerminalPlatform(int ttyFd, std::unique_ptr<terminal::Session> session,
                                   ColourMode colourMode, GlyphMode glyphMode)
    : ttyFd_(ttyFd),
      session_(std::move(session)),
      renderer_(colourMode, glyphMode),
      reader_(ttyFd, glyphMode == GlyphMode::kUtf8),
      decoder_(glyphMode == GlyphMode::kUtf8) {
  for (Cell& cell : screen_.cells) cell = Cell{' ', StartupAttribute()};
  screen_.cursorColumn = 1;
  screen_.cursorRow = 1;
}

TerminalPlatform::~TerminalPlatform() {
  Leave();
  session_.reset();
  close(ttyFd_);
}

bool TerminalPlatform::BreakPending() const { return breakTyped_ || interrupted_; }

void TerminalPlatform::TakeKey(const terminal::Key& key) {
  // The reader has the key whole: what the decoder still waits for is not
  // coming.
  std::vector<KeyEvent> events;
  decoder_.Feed(key.Bytes(), events);
  if (key.cut) decoder_.Reset();
  if (decoder_.Pending()) decoder_.Timeout(events);
  for (const KeyEvent& event : events) {
    if (event.isBreak)
      breakTyped_ = true;
    else
      keys_.push_back(event.key);
  }
}

void TerminalPlatform::HandleNotices() {
  if (session_->TakeInterrupts() > 0) interrupted_ = true;
  if (session_->TakeContinued()) {
    renderer_.Invalidate();  // the terminal was someone else's meanwhile
    noticeShown_ = false;
    resized_ = true;  // and may have changed size
  }
  if (session_->TakeResized() || resized_) {
    resized_ = false;
    int columns = 0;
    int rows = 0;
    if (session_->Size(columns, rows)) {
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
  if (timeoutMs != 0) {
    pollfd fds[2] = {{ttyFd_, POLLIN, 0}, {session_->WakeDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) session_->ClearWake();
    HandleNotices();
    if (ready <= 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
  }
  terminal::Key key;
  const auto result = reader_.Read(key, 0);
  if (result == terminal::KeyReader::Result::kEnded) {
    // The terminal went away: end as after a break.
    terminalGone_ = true;
    breakTyped_ = true;
    return;
  }
  if (result == terminal::KeyReader::Result::kKey) TakeKey(key);
}

KeyPress TerminalPlatform::WaitKey() {
  for (;;) {
    if (BreakPending()) return KeyPress{0, 0};
    if (!keys_.empty()) {
      const KeyPress key = keys_.front();
      keys_.pop_front();
      return key;
    }
    CollectInput(0);  // a key already typed: no need to show anything yet
    if (BreakPending() || !keys_.empty()) continue;
    Show();
    CollectInput(-1);
  }
}

bool TerminalPlatform::TakeBreak() {
  // Asked between any two characters of a verse: the terminal is not read
  // here, so that what waits behind the key stays queued (for the shell too,
  // once the program ends), and with no news this costs no system call. A
  // Ctrl-C typed counts once it is read, as the next key; a SIGINT at once.
  HandleNotices();
  const bool pending = BreakPending();
  breakTyped_ = false;
  interrupted_ = false;
  return pending;
}

void TerminalPlatform::DiscardKeys() {
  if (!terminalGone_) tcflush(ttyFd_, TCIFLUSH);
  reader_.Forget();
  keys_.clear();
  decoder_.Reset();
}

void TerminalPlatform::Bell() { WriteTerminal("\a"); }

TimeOfDay TerminalPlatform::ReadTimeOfDay() { return LocalTimeOfDay(); }

int TerminalPlatform::OpenWordFile() {
  readSinceShown_ = 0;
  return wordFile_.Open();
}

int TerminalPlatform::ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) {
  if (readSinceShown_ >= kShowDuringReadEvery) {
    Show();
    readSinceShown_ = 0;
  }
  const int result = wordFile_.Read(buffer, bytesRead);
  readSinceShown_ += bytesRead;
  return result;
}

void TerminalPlatform::WriteStandardOutput(std::string_view bytes) {
  if (StandardOutputIsControllingTerminal()) {
    // It lands where the program's cursor is, as DOS wrote it: the screen must
    // be there first, and the renderer no longer knows where the cursor is.
    Show();
    WriteTerminal("\x1b[0m");
    renderer_.ForgetCursor();
    stdoutOnTerminal_ = true;
    PublishRestoreBytes();  // the prompt goes where the report ends
  }
  common::WriteFully(STDOUT_FILENO, bytes);  // nothing to be done about a failure
}

void TerminalPlatform::Exit(int code) {
  if (!stdoutOnTerminal_ && !ClearInDefaultColours()) Show();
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

bool TerminalPlatform::ClearInDefaultColours() {
  HandleNotices();
  if (terminalGone_ || tooSmall_) return false;
  for (const Cell& cell : screen_.cells)
    if ((cell.character != ' ' && cell.character != 0) || cell.attribute != StartupAttribute())
      return false;
  WriteTerminal("\x1b[0m\x1b[H\x1b[2J" + CursorPosition(screen_.cursorColumn, screen_.cursorRow));
  screenDrawn_ = true;
  PublishRestoreBytes();
  return true;
}

void TerminalPlatform::WriteTerminal(std::string_view bytes) {
  if (terminalGone_) return;
  if (!session_->Write(bytes) && errno != EAGAIN) terminalGone_ = true;
}

void TerminalPlatform::PublishRestoreBytes() {
  // Where the prompt should appear: at the program's cursor once the screen
  // is drawn; before that the terminal still shows what it showed.
  session_->SetLeaveExtra(screenDrawn_ && !tooSmall_ && !stdoutOnTerminal_
                              ? CursorPosition(screen_.cursorColumn, screen_.cursorRow)
                              : std::string());
}

void TerminalPlatform::Leave() { session_->Leave(); }

}  // namespace versemill::host
