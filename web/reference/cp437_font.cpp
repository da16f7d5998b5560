// The page's text-screen font: the 256 glyphs of code page 437 as 8 x 16
// bitmaps, 16 bytes a glyph (one a row, top first, bit 7 the left column),
// taken from GNU Unifont's hex file by the code points of common/cp437.
//   cp437_font <unifont.hex> <output file>
// A glyph Unifont draws 16 wide is narrowed by joining each pair of columns;
// byte 00h, and any code point Unifont lacks, stays blank.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "common/cp437.h"

namespace {

using Glyph = std::array<std::uint8_t, 16>;

// One line "XXXX:hex digits" as a glyph, or false when it is not 8 or 16 wide.
bool ParseGlyph(const std::string& digits, Glyph& glyph) {
  const bool wide = digits.size() == 64;
  if (!wide && digits.size() != 32) return false;
  for (int row = 0; row < 16; ++row) {
    if (!wide) {
      glyph[row] = static_cast<std::uint8_t>(std::stoul(digits.substr(row * 2, 2), nullptr, 16));
      continue;
    }
    const auto bits = std::stoul(digits.substr(row * 4, 4), nullptr, 16);
    std::uint8_t narrow = 0;
    for (int column = 0; column < 8; ++column) {
      if (bits >> (14 - 2 * column) & 3) narrow |= static_cast<std::uint8_t>(0x80 >> column);
    }
    glyph[row] = narrow;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp437_font <unifont.hex> <output file>\n");
    return 2;
  }
  std::map<char32_t, std::uint8_t> wanted;
  for (int byte = 1; byte < 256; ++byte) {
    wanted[cp437::ToCodePoint(static_cast<std::uint8_t>(byte))] = static_cast<std::uint8_t>(byte);
  }
  std::array<Glyph, 256> font{};
  std::ifstream hex(argv[1]);
  if (!hex) {
    std::fprintf(stderr, "cp437_font: cannot read %s\n", argv[1]);
    return 1;
  }
  int found = 0;
  for (std::string line; std::getline(hex, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto entry =
        wanted.find(static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16)));
    if (entry != wanted.end() && ParseGlyph(line.substr(colon + 1), font[entry->second])) ++found;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(font.data()), sizeof font);
  if (!out) {
    std::fprintf(stderr, "cp437_font: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("cp437_font: %d of 255 glyphs\n", found);
  return 0;
}
