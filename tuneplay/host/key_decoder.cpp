#include "host/key_decoder.h"

namespace tuneplay {
namespace {

constexpr std::uint8_t kNoCharacterCode = 0x00;

// The length of a control sequence "Esc [ parameters intermediates final",
// or no value while its final byte has not come yet.
std::optional<std::size_t> ControlSequenceLength(std::span<const std::uint8_t> pending) {
  for (std::size_t at = 2; at < pending.size(); ++at) {
    const std::uint8_t byte = pending[at];
    if (byte >= 0x40 && byte <= 0x7E) return at + 1;
    if (byte < 0x20 || byte > 0x3F) return at;  // broken off: it ends before this byte
  }
  return std::nullopt;
}

}  // namespace

std::optional<DecodedKey> DecodeTerminalKey(std::span<const std::uint8_t> pending,
                                            bool moreMayCome) {
  if (pending[0] != kEscape) return DecodedKey{pending[0], 1};
  if (pending.size() == 1) {
    if (moreMayCome) return std::nullopt;
    return DecodedKey{kEscape, 1};
  }
  const std::uint8_t second = pending[1];
  if (second == '[') {
    if (const auto length = ControlSequenceLength(pending)) {
      return DecodedKey{kNoCharacterCode, *length};
    }
    if (moreMayCome) return std::nullopt;
    return DecodedKey{kNoCharacterCode, pending.size()};
  }
  if (second == 'O') {
    // "Esc O" and one more byte: the function keys F1-F4 and the keypad.
    if (pending.size() >= 3) return DecodedKey{kNoCharacterCode, 3};
    if (moreMayCome) return std::nullopt;
    return DecodedKey{kNoCharacterCode, 2};
  }
  // Esc and a printable byte is Alt with a key; before anything else, Esc
  // stood alone.
  if (second >= 0x20 && second < 0x7F) return DecodedKey{kNoCharacterCode, 2};
  return DecodedKey{kEscape, 1};
}

}  // namespace tuneplay
