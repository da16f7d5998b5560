#pragma once

#include <cstdint>
#include <span>
#include <string>

// PNG files of our own, for the icons the build makes: 8-bit RGB, no
// filtering, the image data in stored (uncompressed) deflate blocks, which
// every PNG reader takes and which need no compression library.
namespace png_image {

// The CRC-32 of PNG chunks and zlib (polynomial EDB88320h, reflected).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// The whole file for an image of width x height pixels, given as red, green
// and blue bytes row by row (3 * width * height of them).
std::string EncodeRgb(int width, int height, std::span<const std::uint8_t> rgb);

// Writes that file; false, with one line on standard error naming `tool`
// and the path, when it cannot.
bool WriteRgbFile(const std::string& path, int width, int height, std::span<const std::uint8_t> rgb,
                  const char* tool);

}  // namespace png_image
