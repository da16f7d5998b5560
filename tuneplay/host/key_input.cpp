#include "host/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "host/key_decoder.h"

namespace tuneplay {

bool KeyInput::Fill(int timeoutMs) {
  if (ended_ || pendingCount_ == pending_.size()) return false;
  pollfd input{fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&input, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  ssize_t got;
  do {
    got = read(fd_, pending_.data() + pendingCount_, pending_.size() - pendingCount_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  pendingCount_ += static_cast<std::size_t>(got);
  return true;
}

void KeyInput::Take(std::size_t count) {
  std::copy(pending_.begin() + count, pending_.begin() + pendingCount_, pending_.begin());
  pendingCount_ -= count;
}

bool KeyInput::KeyWaiting() {
  if (pendingCount_ == 0) Fill(0);
  return pendingCount_ != 0;
}

std::uint8_t KeyInput::TakeKey() {
  while (pendingCount_ == 0) {
    if (ended_) return 0;
    Fill(-1);
  }
  if (!fromTerminal_) {
    const std::uint8_t key = pending_[0];
    Take(1);
    return key;
  }
  bool moreMayCome = true;
  for (;;) {
    const auto key = DecodeTerminalKey(std::span(pending_.data(), pendingCount_), moreMayCome);
    if (key) {
      Take(key->length);
      return key->code;
    }
    if (!Fill(kLoneEscapeWaitMs)) moreMayCome = false;
  }
}

}  // namespace tuneplay
