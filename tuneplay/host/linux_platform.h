#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/terminal_capabilities.h"
#include "core/player_platform.h"
#include "host/audio_start.h"
#include "host/key_input.h"
#include "host/terminal_text.h"
#include "host/tick_machine.h"

namespace tuneplay {

// The player's machine services on Linux. Each one lets the delay's
// machine catch up first, as the program's timing shows there; port writes
// go to the speaker sink stamped with the machine's moment; port 61h reads
// back what was last written. The screen services go to the terminal (standard output when it
// is one, else the controlling terminal, else nowhere), the text of the
// display-string call to standard output, and the keys come from standard
// input. Where the terminal takes no control sequences (TERM=dumb or
// unknown) the screen services send none, and the title is written in ASCII
// stand-ins where the locale is not UTF-8.
class LinuxPlatform : public PlayerPlatform {
 public:
  // keysEndSong: a key ends the song (its key-abort flag), so a key cuts
  // short the wait for the sound device.
  LinuxPlatform(LinuxDelayMachine& machine, SinkSource& audio, KeyInput& keys,
                const terminal::Capabilities& terminal, bool keysEndSong);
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
  SinkSource& audio_;
  KeyInput& keys_;
  terminal::Capabilities terminal_;
  bool keysEndSong_;
  std::int64_t leftOutNs_ = 0;  // the machine's, as the sink has been told
  bool coloursSet_ = false;     // reset at the end
  std::uint8_t systemControl_ = kSystemControlAtStart;
  ScreenText text_;
  int screenFd_ = -2;  // not looked for yet
  bool screenFdOpened_ = false;
};

}  // namespace tuneplay
