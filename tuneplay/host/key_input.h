#pragma once

#include <cstdint>
#include <optional>

#include "common/key_reader.h"

namespace tuneplay {

// Keys from standard input, as DOS reads them. From a terminal each key is
// read whole (an escape sequence reads as 0, a lone Esc as 27, a UTF-8
// character as its code page 437 code or 0) and the bytes after it stay
// unread; from a pipe or a file every byte is a key as it comes. Once the
// input has ended no key is ever waiting.
class KeyInput {
 public:
  KeyInput(int fd, bool fromTerminal, bool utf8)
      : fd_(fd), fromTerminal_(fromTerminal), utf8_(utf8), reader_(fd, utf8) {}

  // Whether a key is waiting; never waits.
  bool KeyWaiting();
  // The next key; waits for one. At the end of the input, 0.
  std::uint8_t TakeKey();

 private:
  // One byte from a pipe or file: false at its end.
  bool ReadByte(bool wait, std::uint8_t& byte);

  int fd_;
  bool fromTerminal_;
  bool utf8_;
  terminal::KeyReader reader_;
  std::optional<std::uint8_t> held_;  // a byte seen by KeyWaiting, not yet taken
  bool ended_ = false;
};

}  // namespace tuneplay
