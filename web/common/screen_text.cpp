/*
 * Reads the character byte of each two-byte cell, skips its attribute, and builds one UTF-8 line
 * per row.
 */
#include "screen_text.h"

#include "common/cp437.h"

namespace web {

std::string ScreenText(std::span<const std::uint8_t, 4000> cells) {
  constexpr std::size_t kColumns = 80;
  std::string text;
  for (std::size_t row = 0; row < 25; ++row) {
    std::string line;
    std::size_t kept = 0;
    for (std::size_t column = 0; column < kColumns; ++column) {
      const std::uint8_t character = cells[(row * kColumns + column) * 2];
      cp437::AppendUtf8(line, character);
      if (character != ' ' && character != 0) kept = line.size();
    }
    // Kept counts bytes, not columns, since one character can take several in UTF-8.
    line.resize(kept);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace web
