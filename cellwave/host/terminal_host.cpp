#include "terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <span>

#include "terminal_keys.h"

namespace cellwave {

namespace {

// The bytes of one key arrive together; a lone ESC is followed by nothing.
constexpr int kRestOfKeyTimeoutMs = 30;

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(ColourDepth depth, std::string& problem) {
  std::unique_ptr<TerminalHost> host(new TerminalHost(depth));
  if (!host->session_.Open(problem)) return nullptr;
  return host;
}

void TerminalHost::SetVideoMode(std::uint8_t mode) {
  if (mode == kGraphicsMode) {
    ClearFrame();
    session_.Enter();
    showing_ = true;
    cleared_ = false;
  } else if (mode == kTextMode) {
    // What is still unsent belongs to the screen being left.
    output_.clear();
    outputSent_ = 0;
    session_.Leave();
    showing_ = false;
  }
}

bool TerminalHost::KeyWaiting() {
  if (showing_) {
    Flush();
    if (output_.empty() && OutputDrained()) SendFrame();
  }
  const auto deadline = pacer_.Deadline();
  bool key = false;
  for (;;) {
    const auto left = std::max(deadline - FramePacer::Clock::now(), FramePacer::Clock::duration{});
    const auto leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(leftNs / 1'000'000'000), leftNs % 1'000'000'000};
    pollfd watch{session_.Descriptor(),
                 static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
    const int ready = ppoll(&watch, 1, &timeout, nullptr);
    // A terminal that hung up has nothing more to say: that ends the run too.
    if (ready > 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      key = true;
      break;
    }
    if (ready > 0 && (watch.revents & POLLOUT) != 0) Flush();
    if (FramePacer::Clock::now() >= deadline) break;
  }
  pacer_.NextFrame();
  return key;
}

std::uint16_t TerminalHost::TakeKey() {
  // Byte by byte, so that the keys after this one stay unread.
  std::array<std::uint8_t, 32> bytes{};
  std::size_t count = 0;
  if (!ByteArrives(-1)) return 0;
  while (count < bytes.size()) {
    const ssize_t got = read(session_.Descriptor(), &bytes[count], 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    ++count;
    if (KeyLength(std::span(bytes.data(), count)) != 0) break;
    if (!ByteArrives(kRestOfKeyTimeoutMs)) break;
  }
  return bytes[0];
}

bool TerminalHost::ByteArrives(int timeoutMs) {
  pollfd watch{session_.Descriptor(), POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&watch, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

void TerminalHost::SendFrame() {
  int columns = 0;
  int rows = 0;
  session_.Size(columns, rows);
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
  view_ = PlaceTerminalView(columns, rows);
  const auto cells = static_cast<std::size_t>(view_.columns * view_.rows);
  shownCells_.assign(cells, kUnknownCell);
  nextCells_.resize(cells);
  pen_ = TerminalPen{};
  EncodeClear(TerminalColour(0x000000, depth_), depth_, pen_, output_);
  cleared_ = true;
}

void TerminalHost::Flush() {
  while (outputSent_ < output_.size()) {
    const ssize_t written =
        write(session_.Descriptor(), output_.data() + outputSent_, output_.size() - outputSent_);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) return;
    // The terminal is gone; nothing will take these bytes.
    if (written <= 0) break;
    outputSent_ += static_cast<std::size_t>(written);
  }
  output_.clear();
  outputSent_ = 0;
}

// Whether the terminal's own output queue is empty, where the driver keeps
// count (serial lines and consoles; pseudo-terminals pass bytes on at once).
bool TerminalHost::OutputDrained() const {
  int queued = 0;
  return ioctl(session_.Descriptor(), TIOCOUTQ, &queued) != 0 || queued == 0;
}

}  // namespace cellwave
