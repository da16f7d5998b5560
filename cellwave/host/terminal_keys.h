#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cellwave {

// How many of the bytes read so far make up the first key: a plain byte, a
// UTF-8 character, or an escape sequence (ESC [ ... final, ESC O x, ESC and
// one more key for Alt). 0 means the bytes so far are the start of a longer
// key and more are needed; a terminal sends a whole key at once, so when no
// more come soon the caller takes what it has.
std::size_t KeyLength(std::span<const std::uint8_t> bytes);

}  // namespace cellwave
