/*
 * Tells whether a key waits and takes it, through the key reader on a terminal, else byte by byte
 * from the descriptor.
 */
#include "host/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tuneplay {

bool KeyInput::ReadByte(bool wait, std::uint8_t& byte) {
  for (;;) {
    if (!wait) {
      pollfd input{fd_, POLLIN, 0};
      if (poll(&input, 1, 0) <= 0) return false;
    }
    const ssize_t got = read(fd_, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    // End of file and a read error count alike; both callers test ended_ before reading again.
    ended_ = true;
    return false;
  }
}

bool KeyInput::KeyWaiting() {
  if (fromTerminal_) return reader_.Waiting();
  if (held_) return true;
  std::uint8_t byte = 0;
  if (ended_ || !ReadByte(false, byte)) return false;
  // Poll reports end of file as readable too, so only reading proves a key is there; the byte is
  // kept for TakeKey to hand out first.
  held_ = byte;
  return true;
}

std::uint8_t KeyInput::TakeKey() {
  if (fromTerminal_) {
    terminal::Key key;
    for (;;) {
      const auto result = reader_.Read(key, -1);
      if (result == terminal::KeyReader::Result::kEnded) return 0;
      if (result == terminal::KeyReader::Result::kKey)
        return terminal::CharacterCodeOfKey(key, utf8_);
    }
  }
  if (held_) {
    const std::uint8_t byte = *held_;
    held_.reset();
    return byte;
  }
  std::uint8_t byte = 0;
  if (ended_ || !ReadByte(true, byte)) return 0;
  return byte;
}

}  // namespace tuneplay
