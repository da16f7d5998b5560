#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tuneplay {

// Keys from standard input, as DOS reads them. From a terminal, escape
// sequences become one key of code 0 and a lone Esc is 27 after at most
// kLoneEscapeWaitMs; from a pipe or a file every byte is a key as it comes,
// and once the input has ended no key is ever waiting.
class KeyInput {
 public:
  static constexpr int kLoneEscapeWaitMs = 25;

  KeyInput(int fd, bool fromTerminal) : fd_(fd), fromTerminal_(fromTerminal) {}

  // Whether a key is waiting; never waits.
  bool KeyWaiting();
  // The next key; waits for one. At the end of the input, 0.
  std::uint8_t TakeKey();

 private:
  // Reads what comes within the time (-1: no limit); false when nothing came.
  bool Fill(int timeoutMs);
  void Take(std::size_t count);

  int fd_;
  bool fromTerminal_;
  bool ended_ = false;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingCount_ = 0;
};

}  // namespace tuneplay
