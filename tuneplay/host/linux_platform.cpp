/*
 * Carries out the player's PC port, screen and key calls on a Linux terminal and a speaker sink.
 * OutPort, the screen calls and the key calls bring the shared machine up to date before they act,
 * while InPort answers from the stored port value alone. The sink is asked for again at each port
 * write, but the screen descriptor is looked for once and kept.
 */
#include "host/linux_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common/full_write.h"
#include "core/pc_ports.h"

namespace tuneplay {

LinuxPlatform::LinuxPlatform(LinuxDelayMachine& machine, SinkSource& audio, KeyInput& keys,
                             const terminal::Capabilities& terminal, bool keysEndSong)
    : machine_(machine),
      audio_(audio),
      keys_(keys),
      terminal_(terminal),
      keysEndSong_(keysEndSong),
      text_(terminal.utf8, terminal.controlSequences) {}

LinuxPlatform::~LinuxPlatform() {
  // The reset goes out before the close, as both may concern the same descriptor. Standard output
  // stays open: screenFdOpened_ is true only after ScreenFd has opened /dev/tty.
  if (coloursSet_) WriteAll(ScreenFd(), kResetAttributes);
  if (screenFdOpened_) close(screenFd_);
}

void LinuxPlatform::OutPort(std::uint16_t port, std::uint8_t value) {
  if (port == kSystemControlPort) systemControl_ = value;
  // The device is ready before the machine catches up, so that the wait for
  // it is left out rather than cut from the first tone. A key that is to
  // end the song ends the wait, so that it acts at once.
  sound::SpeakerSink& sink = audio_.Sink([this] { return keysEndSong_ && keys_.KeyWaiting(); });
  const std::int64_t now = machine_.CatchUp(LinuxDelayMachine::kLeadNs);
  // LeftOutNs is a running total, so the sink is told just the growth: totals of 5 ms and then 8
  // ms reach it as 5 and 3.
  if (machine_.LeftOutNs() != leftOutNs_) {
    sink.LeftOut(machine_.LeftOutNs() - leftOutNs_);
    leftOutNs_ = machine_.LeftOutNs();
  }
  sink.Write({now, port, value});
}

std::uint8_t LinuxPlatform::InPort(std::uint16_t port) {
  return port == kSystemControlPort ? systemControl_ : 0xFF;
}

int LinuxPlatform::ScreenFd() {
  // A failed open leaves -1, not -2, so the search is not repeated and WriteAll drops the text.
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
  if (fd >= 0) common::WriteFully(fd, text);
}

void LinuxPlatform::BlankWindow(std::uint8_t attribute, std::uint8_t topRow,
                                std::uint8_t leftColumn, std::uint8_t bottomRow,
                                std::uint8_t rightColumn) {
  machine_.CatchUp();
  const int fd = ScreenFd();
  if (fd < 0 || !terminal_.controlSequences) return;
  coloursSet_ = true;
  WriteAll(fd, BlankWindowSequence(attribute, topRow, leftColumn, bottomRow, rightColumn));
}

void LinuxPlatform::SetCursorPosition(std::uint8_t, std::uint8_t row, std::uint8_t column) {
  machine_.CatchUp();
  // The tracked cursor moves even when no sequence is sent, because text_ works out its line
  // breaks and scrolling from it.
  text_.MoveTo(row, column);
  if (terminal_.controlSequences) WriteAll(ScreenFd(), CursorSequence(row, column));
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
