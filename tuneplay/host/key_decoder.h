#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tuneplay {

inline constexpr std::uint8_t kEscape = 0x1B;

// One key as the PC would read it from a terminal's bytes: a plain byte is
// its own code; an escape sequence (cursor and function keys, Alt with a
// key) has no character code and reads as 0; a lone Esc reads as 27.
struct DecodedKey {
  std::uint8_t code;
  std::size_t length;  // bytes it takes from the input
};

// The first key of pending (not empty). No value while the bytes so far
// could still be the start of a sequence and moreMayCome says more bytes
// might still follow; without more, what is there is decided.
std::optional<DecodedKey> DecodeTerminalKey(std::span<const std::uint8_t> pending,
                                            bool moreMayCome);

}  // namespace tuneplay
