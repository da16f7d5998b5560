#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/platform.h"

namespace versemill::host {

// One thing the keyboard did: a key as the PC would have given it, or the
// break key (Ctrl-C, byte 03h in raw mode).
struct KeyEvent {
  KeyPress key{0, 0};
  bool isBreak = false;
};

// Turns the bytes a terminal sends for key presses into PC keys: character
// codes as BIOS interrupt 16h gave them (Enter 13, Esc 27, Backspace 8, Tab 9,
// Ctrl+letter 1-26), and for keys without one, character 0 with the PC scan
// code (F1 3Bh, Up 48h, Alt+Q 10h, Ctrl+Left 73h, ...).
//
// Understood: xterm and tmux sequences (CSI and SS3, with the modifier
// parameters ;2 Shift, ;3 Alt, ;5 Ctrl and their sums, the "~" forms), the
// rxvt forms ("$" Shift, "^" Ctrl, ESC ESC for Alt, lower-case a-d for
// Shift/Ctrl+cursor) and the Linux console's F1-F5 (ESC [ [ A-E). Esc in
// front of a key is Alt. DEL (7Fh), which terminals send for Backspace,
// becomes 8. With utf8, multi-byte characters become their code page 437
// code when there is one (others are character 0, still a key); without, bytes from 80h on are
// passed as they are. Unknown sequences are swallowed.
//
// The decoder has no clock: when a sequence has begun (Pending()) and nothing
// more arrives within a short time, the caller calls Timeout(), which takes
// what has come as typed keys (a lone Esc becomes Esc).
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  void Feed(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& out);
  void Feed(std::uint8_t byte, std::vector<KeyEvent>& out);
  // True while the bytes so far start a sequence that may go on.
  bool Pending() const { return state_ != State::kGround; }
  // Nothing more came: takes the pending bytes as typed keys.
  void Timeout(std::vector<KeyEvent>& out);
  // Forgets a pending sequence.
  void Reset();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8 };

  void FeedGround(std::uint8_t byte, std::vector<KeyEvent>& out);
  void FinishCsi(std::uint8_t final, std::vector<KeyEvent>& out);
  void FinishSs3(std::uint8_t final, std::vector<KeyEvent>& out);

  bool utf8_;
  State state_ = State::kGround;
  bool alt_ = false;        // an Esc came in front of this sequence
  std::string parameters_;  // CSI/SS3 parameter bytes so far
  char32_t codePoint_ = 0;  // UTF-8 character so far
  int utf8Remaining_ = 0;
};

// The PC scan code of the key that types this ASCII character on a US
// keyboard (Enter 1Ch, 'a' 1Eh, '1' 02h, ...), 0 when there is none.
std::uint8_t ScanCodeOfCharacter(std::uint8_t character);

}  // namespace versemill::host
