#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Code page 437, the character set of the PC's text screen: every byte has a
// glyph, including the control codes 01h-1Fh and 7Fh.
namespace cp437 {

// The Unicode code point of the glyph shown for a byte. Byte 00h shows blank.
char32_t ToCodePoint(std::uint8_t byte);

// The byte whose glyph is this code point, if there is one. U+0020 gives 20h.
std::optional<std::uint8_t> FromCodePoint(char32_t codePoint);

// A printable ASCII stand-in for a byte's glyph, for terminals without UTF-8.
char ToAscii(std::uint8_t byte);

// Appends the UTF-8 encoding of a byte's glyph.
void AppendUtf8(std::string& out, std::uint8_t byte);

// Appends the UTF-8 encoding of any code point (invalid ones become U+FFFD).
void AppendCodePointUtf8(std::string& out, char32_t codePoint);

}  // namespace cp437
