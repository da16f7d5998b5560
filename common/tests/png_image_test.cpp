/*
 * Checks the PNG writer against bytes known in advance, from the chunk checksum up to whole files.
 * The image data is expected in stored, uncompressed blocks, which makes every offset and size
 * predictable.
 */
#include "common/png_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace png_image {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, KnownValues) {
  struct Case {
    std::string bytes;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"123456789", 0xCBF43926u},
      {"IEND", 0xAE426082u},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32(Bytes(c.bytes)), c.crc) << c.bytes;
}

TEST(EncodeRgb, OnePixelFileByteForByte) {
  const std::vector<std::uint8_t> red = {0xFF, 0x00, 0x00};
  // The length is given because the literal contains zero bytes: signature 8, IHDR 25, IDAT 27 and
  // IEND 12.
  const std::string expected(
      "\x89PNG\r\n\x1a\n"
      "\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde"
      "\x00\x00\x00\x0fIDAT\x78\x01\x01\x04\x00\xfb\xff\x00\xff\x00\x00\x03\x01\x01\x00"
      "\x8d\x1d\xe5\x82"
      "\x00\x00\x00\x00IEND\xae\x42\x60\x82",
      8 + 25 + 27 + 12);
  EXPECT_EQ(EncodeRgb(1, 1, red), expected);
}

TEST(EncodeRgb, LargeImagesSpanSeveralStoredBlocks) {
  // 200 x 200 is 120,200 bytes of rows with their filter bytes: two blocks.
  const std::vector<std::uint8_t> grey(3 * 200 * 200, 0x80);
  const std::string file = EncodeRgb(200, 200, grey);
  const std::size_t idat = file.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  EXPECT_EQ(file.substr(idat + 6, 5), std::string("\x00\xff\xff\x00\x00", 5));
  // The last block holds 120,200 - 65,535 = 54,665 bytes, or 0xD589, written low byte first as 89
  // D5 and followed by its complement, 76 2A. The leading 01 marks the final block.
  EXPECT_EQ(file.substr(idat + 6 + 5 + 65535, 5), std::string("\x01\x89\xd5\x76\x2a", 5));
  EXPECT_EQ(file.size(), 8u + 25 + (12 + 2 + 5 + 65535 + 5 + 54665 + 4) + 12);
}

}  // namespace
}  // namespace png_image
