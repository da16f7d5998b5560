#include "host/linux_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common/full_write.h"
#include "host/steady_clock.h"

namespace tuneplay {

LinuxPlatform::LinuxPlatform(sound::SpeakerSink& sink, KeyInput& keys,
                             const terminal::Capabilities& terminal)
    : sink_(sink), keys_(keys), terminal_(terminal), text_(terminal.utf8) {}

LinuxPlatform::~LinuxPlatform() {
  if (coloursSet_) WriteAll(ScreenFd(), kResetAttributes);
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
  if (fd >= 0) terminal::WriteFully(fd, text);
}

void LinuxPlatform::BlankWindow(std::uint8_t attribute, std::uint8_t topRow,
                                std::uint8_t leftColumn, std::uint8_t bottomRow,
                                std::uint8_t rightColumn) {
  const int fd = ScreenFd();
  if (fd < 0 || !terminal_.controlSequences) return;
  coloursSet_ = true;
  WriteAll(fd, BlankWindowSequence(attribute, topRow, leftColumn, bottomRow, rightColumn));
}

void LinuxPlatform::SetCursorPosition(std::uint8_t, std::uint8_t row, std::uint8_t column) {
  text_.MoveTo(row, column);
  if (terminal_.controlSequences) WriteAll(ScreenFd(), CursorSequence(row, column));
}

void LinuxPlatform::DisplayString(std::span<const std::uint8_t> text) {
  WriteAll(STDOUT_FILENO, text_.Write(text));
}

std::uint8_t LinuxPlatform::InputStatus() {
  return keys_.KeyWaiting() ? kKeyWaiting : kNoKeyWaiting;
}

std::uint8_t LinuxPlatform::ReadCharNoEcho() { return keys_.TakeKey(); }

}  // namespace tuneplay
