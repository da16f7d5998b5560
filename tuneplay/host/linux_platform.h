#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/player_platform.h"
#include "host/audio_start.h"
#include "host/key_input.h"
#include "host/terminal_session.h"
#include "host/terminal_text.h"
#include "host/tick_machine.h"

namespace tuneplay {

// The player's machine services on Linux. Each one lets the delay's
// machine catch up first, as the program's timing shows there; port writes
// go to the speaker sink stamped with the machine's moment; port 61h reads
// back what was last written. The screen services go to the terminal (standard output when it
// is one, else the controlling terminal, else nowhere), the text of the
// display-string call to standard output, and the keys come from standard
// input.
class LinuxPlatform : public PlayerPlatform {
 public:
  LinuxPlatform(LinuxDelayMachine& machine, AudioStart& audio, KeyInput& keys,
                TerminalSession& session);
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  void OutPort(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t InPort(std::uint16_t port) override;
  void BlankWindow(std::uint8_t attribute, std::uint8_t topRow, std::uint8_t leftColumn,
                   std::uint8_t bottomRow, std::uint8_t rightColumn) override;
  void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void DisplayString(std::span<const std::uint8_t> text) override;
  std::uint8_t InputStatus() override;
  std::uint8_t ReadCharNoEcho() override;
  // The run's end is the caller's: RunPlayer returns the code, and main
  // finishes the sound and restores the terminal before it exits.
  void Terminate(std::uint8_t) override {}

 private:
  int ScreenFd();
  static void WriteAll(int fd, std::string_view text);

  LinuxDelayMachine& machine_;
  AudioStart& audio_;
  KeyInput& keys_;
  TerminalSession& session_;
  std::uint8_t systemControl_ = kSystemControlAtStart;
  ScreenText text_;
  int screenFd_ = -2;  // not looked for yet
  bool screenFdOpened_ = false;
};

}  // namespace tuneplay
