#include "host/linux_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tuneplay {

LinuxPlatform::LinuxPlatform(LinuxDelayMachine& machine, AudioStart& audio, KeyInput& keys,
                             TerminalSession& session)
    : machine_(machine), audio_(audio), keys_(keys), session_(session) {}

LinuxPlatform::~LinuxPlatform() {
  if (screenFdOpened_) close(screenFd_);
}

void LinuxPlatform::OutPort(std::uint16_t port, std::uint8_t value) {
  if (port == sound::kSystemControlPort) systemControl_ = value;
  // The device is ready before the machine catches up, so that the wait for
  // it is left out rather than cut from the first tone.
  sound::SpeakerSink& sink = audio_.Sink();
  sink.Write({machine_.CatchUp(), port, value});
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
  machine_.CatchUp();
  const int fd = ScreenFd();
  if (fd < 0) return;
  session_.ColoursSetOn(fd);
  WriteAll(fd, BlankWindowSequence(attribute, topRow, leftColumn, bottomRow, rightColumn));
}

void LinuxPlatform::SetCursorPosition(std::uint8_t, std::uint8_t row, std::uint8_t column) {
  machine_.CatchUp();
  text_.MoveTo(row, column);
  WriteAll(ScreenFd(), CursorSequence(row, column));
}

void LinuxPlatform::DisplayString(std::span<const std::uint8_t> text) {
  machine_.CatchUp();
  WriteAll(STDOUT_FILENO, text_.Write(text));
}

std::uint8_t LinuxPlatform::InputStatus() {
  machine_.CatchUp();
  return keys_.KeyWaiting() ? kKeyWaiting : kNoKeyWaiting;
}

std::uint8_t LinuxPlatform::ReadCharNoEcho() {
  machine_.CatchUp();
  return keys_.TakeKey();
}

}  // namespace tuneplay
