#pragma once

#include <cstdint>
#include <span>

namespace tuneplay {

inline constexpr std::uint8_t kPitSquareWaveMode = 0xB6;  // channel 2, low then high byte, mode 3
inline constexpr std::uint8_t kSpeakerBits = 0x03;        // gate of channel 2, speaker data
inline constexpr std::uint8_t kLightGreyOnBlack = 0x07;
inline constexpr std::uint8_t kKeyWaiting = 0xFF;
inline constexpr std::uint8_t kNoKeyWaiting = 0x00;
// What port 61h reads before the player first writes it: the speaker off
// (bits 0 and 1 clear), the refresh and timer-output status bits 4 and 5
// set, as a PC reads it.
inline constexpr std::uint8_t kSystemControlAtStart = 0x30;

// The machine services the player uses. A PC provided them through its BIOS,
// DOS and ports; the Linux host and the virtual machine provide them here.
class PlayerPlatform {
 public:
  virtual ~PlayerPlatform() = default;

  // The timer ports 43h and 42h and the system control port 61h.
  virtual void OutPort(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t InPort(std::uint16_t port) = 0;

  // BIOS video, scroll up by 0 lines: every cell of the window becomes a
  // space with this attribute; the cursor does not move.
  virtual void BlankWindow(std::uint8_t attribute, std::uint8_t topRow, std::uint8_t leftColumn,
                           std::uint8_t bottomRow, std::uint8_t rightColumn) = 0;
  // BIOS video, set the cursor position.
  virtual void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) = 0;

  // DOS display string: writes the bytes before the first "$" of text (all
  // of them when there is none) at the cursor; after column 79 the cursor
  // moves to column 0 of the next row; each character keeps its cell's
  // attribute.
  virtual void DisplayString(std::span<const std::uint8_t> text) = 0;
  // DOS standard input status: kKeyWaiting or kNoKeyWaiting, without waiting.
  virtual std::uint8_t InputStatus() = 0;
  // DOS character input without echo: the next character, 00h for the first
  // byte of an extended key.
  virtual std::uint8_t ReadCharNoEcho() = 0;
  // DOS end of program with an exit code. A host or a fake may return; the
  // player then returns at once with that code.
  virtual void Terminate(std::uint8_t exitCode) = 0;
};

}  // namespace tuneplay
