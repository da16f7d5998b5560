/*
 * Builds a complete PNG file in memory and writes it out. EncodeRgb puts a filter byte in front of
 * each row, StoredZlib wraps the rows in a zlib stream without compressing them, and AppendChunk
 * frames each part with its length and CRC. WriteRgbFile puts the result on disk.
 */
#include "common/png_image.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace png_image {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Each step divides out one bit, lowest first: n = 80h shifts down to 1 in seven steps, and
    // the eighth gives EDB88320h.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// The most bytes one stored deflate block holds.
constexpr std::size_t kStoredBlock = 65535;

void AppendBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  // The length counts the data alone, while the CRC covers the type as well; an empty chunk still
  // has both.
  AppendBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type) + std::string(data);
  out += typed;
  AppendBig32(out, Crc32(BytesOf(typed)));
}

// The zlib stream of the raw bytes: header, stored blocks, Adler-32.
std::string StoredZlib(std::string_view raw) {
  // The two header bytes, read as one big-endian number, must be a multiple of 31: 7801h is 31 *
  // 991.
  std::string out = "\x78\x01";
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : raw) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16 bits of the
    // checksum.
    a = (a + static_cast<std::uint8_t>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t at = 0;
  // The body runs at least once, since even empty data needs a final block. 70000 bytes become
  // blocks of 65535 and 4465, the second marked last.
  do {
    const std::size_t length = std::min(kStoredBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    // The length goes low byte first, then its complement: 65535 is written FF FF 00 00.
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
    out.push_back(static_cast<char>(~length & 0xFF));
    out.push_back(static_cast<char>((~length >> 8) & 0xFF));
    out.append(raw.substr(at, length));
    at += length;
  } while (at < raw.size());
  AppendBig32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EncodeRgb(int width, int height, std::span<const std::uint8_t> rgb) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  std::string raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    raw.append(reinterpret_cast<const char*>(rgb.data()) + y * rowBytes, rowBytes);
  }
  std::string header;
  AppendBig32(header, static_cast<std::uint32_t>(width));
  AppendBig32(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string file = "\x89PNG\r\n\x1a\n";
  AppendChunk(file, "IHDR", header);
  AppendChunk(file, "IDAT", StoredZlib(raw));
  AppendChunk(file, "IEND", "");
  return file;
}

bool WriteRgbFile(const std::string& path, int width, int height, std::span<const std::uint8_t> rgb,
                  const char* tool) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << EncodeRgb(width, height, rgb);
  // Closing flushes what is buffered, so the one test below covers a failed open, write or flush.
  out.close();
  if (out) return true;
  std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
  return false;
}

}  // namespace png_image
