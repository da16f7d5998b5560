#include "terminal_keys.h"

namespace cellwave {

namespace {

constexpr std::uint8_t kEscape = 0x1B;

// Stray continuation bytes and invalid leads count as one byte each.
std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  return 1;
}

// ESC [ then parameter and intermediate bytes (20h-3Fh), ended by a final
// byte (40h-7Eh).
std::size_t ControlSequenceLength(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return i + 1;
    if (bytes[i] < 0x20 || bytes[i] > 0x3F) return i;
  }
  return 0;
}

}  // namespace

std::size_t KeyLength(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  if (bytes[0] != kEscape) {
    const std::size_t length = Utf8Length(bytes[0]);
    return bytes.size() >= length ? length : 0;
  }
  if (bytes.size() < 2) return 0;
  if (bytes[1] == '[') return ControlSequenceLength(bytes);
  if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
  // Alt held: ESC, then the key itself, which may be a sequence too.
  const std::size_t rest = KeyLength(bytes.subspan(1));
  return rest == 0 ? 0 : rest + 1;
}

}  // namespace cellwave
