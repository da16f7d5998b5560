#include "terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace cellwave {

namespace {

// How long the end waits for the terminal to take the rest of a character
// or escape sequence cut off by the end.
constexpr int kCutFrameWaitMs = 200;

// Closes a synchronized update the end may have cut off and clears the
// picture: where the terminal has no alternate screen (or ignores it, as
// screen with altscreen off does) it would stay behind.
constexpr std::string_view kClearPicture = "\x1b[?2026l\x1b[H\x1b[2J";

std::string NoColours() {
  return "the terminal (" + terminal::TermInMessages() +
         ") shows no colours; the picture needs them";
}

// The depth the picture is sent in; none where the terminal has no colours.
std::optional<ColourDepth> PictureDepth(terminal::ColourDepth depth) {
  switch (depth) {
    case terminal::ColourDepth::kTrueColour:
      return ColourDepth::kTrueColour;
    case terminal::ColourDepth::k256:
      return ColourDepth::k256;
    case terminal::ColourDepth::k16:
      return ColourDepth::k16;
    case terminal::ColourDepth::k8:
      return ColourDepth::k8;
    case terminal::ColourDepth::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& problem) {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    problem = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
    return nullptr;
  }
  const terminal::Capabilities capabilities = terminal::ProbeCapabilities(tty);
  close(tty);
  const std::optional<ColourDepth> depth = PictureDepth(capabilities.depth);
  if (!depth) {
    problem = NoColours();
    return nullptr;
  }
  terminal::SessionModes modes;
  modes.alternateScreen = true;
  modes.hideCursor = true;
  modes.nonBlockingOutput = true;
  std::unique_ptr<TerminalHost> host(new TerminalHost(*depth, capabilities.utf8));
  std::string sessionProblem;
  host->session_ = terminal::Session::Open(-1, modes, capabilities, sessionProblem);
  if (!host->session_) {
    problem = "no terminal (/dev/tty: " + sessionProblem + ")";
    return nullptr;
  }
  host->session_->SetLeaveExtra(kClearPicture);
  host->keys_ =
      std::make_unique<terminal::KeyReader>(host->session_->Descriptor(), capabilities.utf8);
  return host;
}

void TerminalHost::SetVideoMode(std::uint8_t mode) {
  if (mode == kGraphicsMode) {
    ClearFrame();
    if (!session_->Enter()) {
      std::fprintf(stderr, "cellwave: %s\n", terminal::kNoForeground);
      std::_Exit(1);
    }
    showing_ = true;
    cleared_ = false;
  } else if (mode == kTextMode) {
    // The rest of the frame belongs to the screen being left, but a
    // character or sequence begun is finished.
    FinishCutFrame();
    session_->Leave();
    showing_ = false;
  }
}

bool TerminalHost::KeyWaiting() {
  // Back from a stop: the terminal showed something else meanwhile.
  if (session_->TakeContinued()) cleared_ = false;
  gate_.NewGeneration();
  Flush();
  SendFrameIfDue();
  const auto deadline = pacer_.Deadline();
  bool key = keys_->Waiting();
  while (!key) {
    const auto left = std::max(deadline - FramePacer::Clock::now(), FramePacer::Clock::duration{});
    const auto leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(leftNs / 1'000'000'000), leftNs % 1'000'000'000};
    pollfd watch{session_->Descriptor(),
                 static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
    const int ready = ppoll(&watch, 1, &timeout, nullptr);
    // A terminal that hung up has nothing more to say: that ends the run too.
    if (ready > 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      key = true;
      break;
    }
    if (ready > 0 && (watch.revents & POLLOUT) != 0) {
      Flush();
      SendFrameIfDue();  // the terminal took the last one within this generation's time
    }
    if (FramePacer::Clock::now() >= deadline) break;
  }
  pacer_.NextFrame();
  return key;
}

std::uint16_t TerminalHost::TakeKey() {
  terminal::Key key;
  for (;;) {
    const auto result = keys_->Read(key, -1);
    if (result == terminal::KeyReader::Result::kEnded) return 0;
    if (result == terminal::KeyReader::Result::kKey) return key.kept[0];
  }
}

void TerminalHost::SendFrameIfDue() {
  if (showing_ && gate_.SendNow(output_.empty() && OutputDrained())) SendFrame();
}

void TerminalHost::SendFrame() {
  int columns = 80;
  int rows = 24;
  session_->Size(columns, rows);
  if (!cleared_ || columns != columns_ || rows != rows_) StartOver(columns, rows);
  if (RefreshPalette()) terminalPalette_ = ToTerminalPalette(Palette(), depth_);
  CellsFromFrame(Frame(), terminalPalette_, view_, nextCells_);
  EncodeFrameChanges(shownCells_, nextCells_, view_, columns_, depth_, pen_, output_);
  shownCells_.swap(nextCells_);
  Flush();
}

// A new terminal size, or the first frame: clear it all to black and draw
// every cell afresh, whatever the terminal held.
void TerminalHost::StartOver(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  view_ = PlaceTerminalView(columns, rows, utf8_ ? 2 : 1);
  const auto cells = static_cast<std::size_t>(view_.columns * view_.rows);
  shownCells_.assign(cells, kUnknownCell);
  nextCells_.resize(cells);
  pen_ = TerminalPen{};
  output_.clear();
  outputSent_ = 0;
  EncodeClear(TerminalColour(0x000000, depth_), depth_, pen_, output_);
  cleared_ = true;
}

void TerminalHost::Flush() {
  while (outputSent_ < output_.size()) {
    const ssize_t written =
        write(session_->Descriptor(), output_.data() + outputSent_, output_.size() - outputSent_);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) return;
    // The terminal is gone; nothing will take these bytes.
    if (written <= 0) break;
    outputSent_ += static_cast<std::size_t>(written);
  }
  output_.clear();
  outputSent_ = 0;
}

void TerminalHost::FinishCutFrame() {
  output_.resize(WholeUnitEnd(output_, outputSent_));
  while (outputSent_ < output_.size()) {
    Flush();
    pollfd watch{session_->Descriptor(), POLLOUT, 0};
    if (outputSent_ < output_.size() && poll(&watch, 1, kCutFrameWaitMs) <= 0) break;
  }
  output_.clear();
  outputSent_ = 0;
}

// Whether the terminal's own output queue is empty, where the driver keeps
// count (serial lines and consoles; pseudo-terminals pass bytes on at once).
bool TerminalHost::OutputDrained() const {
  int queued = 0;
  return ioctl(session_->Descriptor(), TIOCOUTQ, &queued) != 0 || queued == 0;
}

}  // namespace cellwave
