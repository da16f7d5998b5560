/*
 * Checks where FindElfImageEnd puts the end of a 64-bit ELF image: at the furthest end among the
 * program ranges, the section ranges and the section header table. Tests build a 0x400-byte file
 * in memory with ElfFixture, add headers or spoil bytes, and hand the buffer over. The last test
 * reads the running program's own file instead.
 */
#include "core/elf_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace tuneplay {
namespace {

// A small 64-bit ELF file laid out by hand: header, program headers, section
// headers, with their ranges set by each test.
class ElfFixture {
 public:
  static constexpr std::uint64_t kPhoff = 64;
  static constexpr std::uint64_t kShoff = 0x200;

  // All other bytes stay 0, so a header field that is not set reads as zero. The ident bytes after
  // the magic say 64-bit, little-endian, version 1.
  ElfFixture() : bytes_(0x400, 0) {
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), bytes_.begin());
    // The header fields in turn: program header offset, section header offset, then the size of
    // one entry in each table.
    Put(0x20, 8, kPhoff);
    Put(0x28, 8, kShoff);
    Put(0x36, 2, 0x38);
    Put(0x3A, 2, 0x40);
  }
  // Appends an entry and rewrites the count in the header, so the two always agree. Eight entries
  // fit between 64 and kShoff.
  void AddProgramHeader(std::uint64_t offset, std::uint64_t fileSize) {
    const std::uint64_t entry = kPhoff + phnum_ * 0x38;
    Put(entry + 0x08, 8, offset);
    Put(entry + 0x20, 8, fileSize);
    Put(0x38, 2, ++phnum_);
  }
  void AddSection(std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t entry = kShoff + shnum_ * 0x40;
    Put(entry + 0x04, 4, type);
    Put(entry + 0x18, 8, offset);
    Put(entry + 0x20, 8, size);
    Put(0x3C, 2, ++shnum_);
  }
  // Stores the low byte first, as the ident announces: 0x200 in 8 bytes becomes 00 02 and six
  // zeros.
  void Put(std::uint64_t at, int size, std::uint64_t value) {
    for (int i = 0; i < size; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t phnum_ = 0;
  std::uint64_t shnum_ = 0;
};

constexpr std::uint32_t kProgBits = 1;
constexpr std::uint32_t kNoBits = 8;

TEST(ElfImageEnd, IsTheEndOfTheSectionHeaderTableWhenThatIsLast) {
  ElfFixture elf;
  elf.AddProgramHeader(0, 0x100);
  elf.AddSection(kProgBits, 0x100, 0x80);
  elf.AddSection(kProgBits, 0x180, 0x40);
  // 0x200 + 0x80 = 0x280, past the last section's end at 0x1C0.
  EXPECT_EQ(FindElfImageEnd(elf.Bytes()), ElfFixture::kShoff + 2 * 0x40);
}

TEST(ElfImageEnd, IsTheFurthestProgramOrSectionRange) {
  ElfFixture program;
  program.AddProgramHeader(0x300, 0x50);
  program.AddSection(kProgBits, 0x100, 0x10);
  // The section header table ends at 0x240 here, so the program range wins.
  EXPECT_EQ(FindElfImageEnd(program.Bytes()), 0x350u);

  ElfFixture section;
  section.AddProgramHeader(0, 0x100);
  section.AddSection(kProgBits, 0x280, 0x100);
  EXPECT_EQ(FindElfImageEnd(section.Bytes()), 0x380u);
}

TEST(ElfImageEnd, IgnoresSectionsWithoutFileBytes) {
  ElfFixture elf;
  // Counted as file bytes, this section would end at 0x10300, far outside the file.
  elf.AddSection(kNoBits, 0x300, 0x10000);
  EXPECT_EQ(FindElfImageEnd(elf.Bytes()), ElfFixture::kShoff + 0x40);
}

TEST(ElfImageEnd, RefusesWhatIsNoElf64OrDoesNotFit) {
  ElfFixture notElf;
  notElf.Bytes()[1] = 'X';
  EXPECT_FALSE(FindElfImageEnd(notElf.Bytes()));

  ElfFixture elf32;
  elf32.Bytes()[4] = 1;
  EXPECT_FALSE(FindElfImageEnd(elf32.Bytes()));

  ElfFixture rangeOutside;
  // Ends at 0x500, past the file's 0x400 bytes.
  rangeOutside.AddSection(kProgBits, 0x300, 0x200);
  EXPECT_FALSE(FindElfImageEnd(rangeOutside.Bytes()));

  ElfFixture tableOutside;
  // 0x100 entries of 0x40 bytes would run to 0x4200.
  tableOutside.Put(0x3C, 2, 0x100);
  EXPECT_FALSE(FindElfImageEnd(tableOutside.Bytes()));

  ElfFixture truncated;
  // Shorter than the 64-byte ELF header itself.
  truncated.Bytes().resize(40);
  EXPECT_FALSE(FindElfImageEnd(truncated.Bytes()));
}

TEST(ElfImageEnd, OfThisTestProgramIsItsWholeFile) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  // Holds only while nothing is appended to the executable.
  EXPECT_EQ(FindElfImageEnd(file), file.size());
}

}  // namespace
}  // namespace tuneplay
