/*
 * Checks the code page 437 conversions in both directions, and the UTF-8 and ASCII forms of a
 * byte. The upper half is compared with what glibc's iconv gives, so the expected values do not
 * come from the code under test. The control codes have their glyphs written out by hand, because
 * iconv would turn them into control characters instead.
 */
#include "common/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace {

// glibc's own CP437 converter is an independent source for the upper half.
char32_t IconvCodePoint(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = 4;
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // UTF-32LE puts the lowest byte first: 0x82 comes out as E9 00 00 00 and is put together as
  // U+00E9. The cast keeps the top byte's shift out of signed int.
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
}

TEST(Cp437, UpperHalfMatchesSystemConverter) {
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(cp437::ToCodePoint(byte), IconvCodePoint(byte)) << std::hex << byte;
  }
}

TEST(Cp437, ControlCodesShowTheirGlyphs) {
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'},
      {0x41, U'A'},      {0x7F, U'\u2302'}, {0xC9, U'\u2554'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437::ToCodePoint(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  // Starts at 1 because byte 0 shows as a space, just as 0x20 does, and a space can map back to
  // one byte only.
  for (unsigned byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(cp437::FromCodePoint(cp437::ToCodePoint(byte)), byte);
  }
  EXPECT_EQ(cp437::FromCodePoint(U'\u20AC'), std::nullopt);
}

TEST(Cp437, Utf8Encoding) {
  std::string s;
  cp437::AppendUtf8(s, 'a');
  cp437::AppendUtf8(s, 0x82);  // é, two bytes
  cp437::AppendUtf8(s, 0xC9);  // ╔, three bytes
  cp437::AppendCodePointUtf8(s, U'\U0001F600');
  EXPECT_EQ(s, "a\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80");
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char c = cp437::ToAscii(byte);
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << byte;
  }
  EXPECT_EQ(cp437::ToAscii(0xC9), '+');
  EXPECT_EQ(cp437::ToAscii(0xCD), '=');
  EXPECT_EQ(cp437::ToAscii(0x82), 'e');
  EXPECT_EQ(cp437::ToAscii('$'), '$');
}

}  // namespace
