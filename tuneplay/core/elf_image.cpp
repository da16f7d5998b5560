/*
 * Finds the end of an ELF image as a running maximum over its tables and the file ranges their
 * entries describe. The header and both tables are checked against the file size first, which is
 * what lets the later reads index the bytes directly. An entry whose range leaves the file gives
 * no value.
 */
#include "core/elf_image.h"

#include <algorithm>

namespace tuneplay {
namespace {

constexpr std::uint8_t kElfClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::size_t kHeaderSize = 64;
constexpr std::uint32_t kNoBitsSection = 8;  // SHT_NOBITS: occupies no file bytes

// Works from the highest byte down, so bytes 34 12 give 0x1234. The caller must have checked the
// range.
std::uint64_t Read(std::span<const std::uint8_t> bytes, std::uint64_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// Whether a table of count entries of entrySize bytes at offset fits the file.
bool TableFits(std::uint64_t fileSize, std::uint64_t offset, std::uint64_t count,
               std::uint64_t entrySize, std::uint64_t leastEntrySize) {
  if (count == 0) return true;
  // The least entry size rules out a division by zero below and keeps the fields read later inside
  // their entry.
  if (entrySize < leastEntrySize || offset > fileSize) return false;
  // Dividing avoids a product that could overflow: 100 bytes left hold one 56-byte entry, so a
  // count of 2 fails.
  return count <= (fileSize - offset) / entrySize;
}

}  // namespace

std::optional<std::uint64_t> FindElfImageEnd(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize) return std::nullopt;
  if (file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F' ||
      file[4] != kElfClass64 || file[5] != kLittleEndian) {
    return std::nullopt;
  }
  const std::uint64_t size = file.size();
  const std::uint64_t phoff = Read(file, 0x20, 8);
  const std::uint64_t shoff = Read(file, 0x28, 8);
  const std::uint64_t phentsize = Read(file, 0x36, 2);
  const std::uint64_t phnum = Read(file, 0x38, 2);
  const std::uint64_t shentsize = Read(file, 0x3A, 2);
  const std::uint64_t shnum = Read(file, 0x3C, 2);
  if (!TableFits(size, phoff, phnum, phentsize, 0x38) ||
      !TableFits(size, shoff, shnum, shentsize, 0x40)) {
    return std::nullopt;
  }

  std::uint64_t end = kHeaderSize;
  // An empty table passed the check whatever its offset, so it must not move the end.
  if (phnum != 0) end = std::max(end, phoff + phnum * phentsize);
  if (shnum != 0) end = std::max(end, shoff + shnum * shentsize);
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t entry = phoff + i * phentsize;
    const std::uint64_t offset = Read(file, entry + 0x08, 8);
    const std::uint64_t fileSize = Read(file, entry + 0x20, 8);
    if (offset > size || fileSize > size - offset) return std::nullopt;
    end = std::max(end, offset + fileSize);
  }
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const std::uint64_t entry = shoff + i * shentsize;
    // Such a section's size describes memory, so counting it could put the end too far or reject a
    // valid file.
    if (Read(file, entry + 0x04, 4) == kNoBitsSection) continue;
    const std::uint64_t offset = Read(file, entry + 0x18, 8);
    const std::uint64_t sectionSize = Read(file, entry + 0x20, 8);
    if (offset > size || sectionSize > size - offset) return std::nullopt;
    end = std::max(end, offset + sectionSize);
  }
  return end;
}

}  // namespace tuneplay
