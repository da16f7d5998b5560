#include "host/linux_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/steady_clock.h"

namespace tuneplay {

LinuxPlatform::LinuxPlatform(sound::SpeakerSink& sink, KeyInput& keys, TerminalSession& session)
    : sink_(sink), keys_(keys), session_(session) {}

LinuxPlatform::~LinuxPlatform() {
  if (screenFdOpened_) close(screenFd_);
}

void LinuxPlatform::OutPort(std::uint16_t port, std::uint8_t value) {
  if (port == sound::kSystemControlPort) systemControl_ = value;
  sink_.Write({SteadyNowNs(), port, value});
}

std::uint8_t LinuxPlatform::InPort(std::uint16_t port) {
  return port == sound::kSystemControlPort ? systemControl_ : 0xFF;
}

int LinuxPlatform::ScreenFd() {
  if (screenFd_ == -2) {
    if (isatty(STDOUT_FILENO) == 1) {
      screenFd_ = STDOUT_FILENO;
    } else {
      screenFd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
      screenFdOpened_ = screenFd_ >= 0;
    }
  }
  return screenFd_;
}

void LinuxPlatform::WriteAll(int fd, std::string_view text) {
  while (fd >= 0 && !text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void LinuxPlatform::BlankWindow(std::uint8_t attribute, std::uint8_t topRow,
                                std::uint8_t leftColumn, std::uint8_t bottomRow,
                                std::uint8_t rightColumn) {
  const int fd = ScreenFd();
  if (fd < 0) return;
  session_.ColoursSetOn(fd);
  WriteAll(fd, BlankWindowSequence(attribute, topRow, leftColumn, bottomRow, rightColumn));
}

void LinuxPlatform::SetCursorPosition(std::uint8_t, std::uint8_t row, std::uint8_t column) {
  text_.MoveTo(row, column);
  WriteAll(ScreenFd(), CursorSequence(row, column));
}

void LinuxPlatform::DisplayString(std::span<const std::uint8_t> text) {
  WriteAll(STDOUT_FILENO, text_.Write(text));
}

std::uint8_t LinuxPlatform::InputStatus() {
  return keys_.KeyWaiting() ? kKeyWaiting : kNoKeyWaiting;
}

std::uint8_t LinuxPlatform::ReadCharNoEcho() { return keys_.TakeKey(); }

}  // namespace tuneplay
