/*
 * Plays malformed song blocks on a virtual machine and checks that the player copes with each one.
 * A table pairs every block with the number of tones and the start of the text that it must still
 * produce. One loop plays them all, each on a fresh machine, so no screen, port or clock state
 * carries over. A separate test covers text that runs up to the very last byte of the block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/song_fixture.h"
#include "vm/virtual_machine.h"

namespace tuneplay {
namespace {

using testing::BlockFields;
using testing::BuildBlock;

struct BadBlock {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // Notes that still sound; each accounts for five port writes.
  int tones;
  // Compared as a prefix of the output, so an empty string leaves the text unchecked.
  std::string shown;
};

std::vector<std::uint8_t> CutTo(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<BadBlock> BadBlocks() {
  const std::vector<NoteRecord> two = {{1000, 1, 1}, {2000, 1, 1}};
  // The text starts at offset 14, so the cut to 30 bytes leaves 30 - 14 = 16 z's. The last case
  // keeps two 6-byte notes and 5 more bytes, one short of a third note, which must stay silent.
  return {
      {"no block at all", {}, 0, ""},
      {"info fields cut short", CutTo(BuildBlock({.showText = 1, .noteCount = 5}), 12), 0, ""},
      {"line count 0 with show-text 1", BuildBlock({.showText = 1, .lineCount = 0, .notes = two}),
       2, ""},
      {"note count 0", BuildBlock({.repeatFlag = 1, .noteCount = 0, .notes = two}), 0, ""},
      // The line is shown on to the next "$" in the block, as the DOS call
      // would; the next line begins after the 81 bytes searched.
      {"a line with no dollar in 81 bytes",
       BuildBlock(
           {.showText = 1, .lineCount = 2, .lines = {std::string(90, 'x'), "y"}, .notes = two}),
       2, std::string(90, 'x') + std::string(9, 'x')},
      {"a line running off the end",
       CutTo(BuildBlock({.showText = 1, .lineCount = 255, .lines = {std::string(30, 'z')}}), 30), 0,
       std::string(16, 'z')},
      {"fewer note bytes than the count asks for",
       CutTo(BuildBlock({.noteCount = 9, .notes = two}), 14 + 6 + 6 + 5), 2, ""},
  };
}

TEST(OutOfLimits, BlocksNeverMakeThePlayerReadOutsideOrHang) {
  for (const BadBlock& bad : BadBlocks()) {
    // An exactly sized copy, so that any read past it trips the sanitizer.
    const std::vector<std::uint8_t> bytes(bad.bytes);
    VirtualMachine machine;
    EXPECT_EQ(PlayOnVirtualMachine(SongView(bytes), machine), 0) << bad.name;
    EXPECT_TRUE(machine.Terminated()) << bad.name;
    EXPECT_EQ(static_cast<int>(machine.PortWrites().size()), 5 * bad.tones) << bad.name;
    EXPECT_EQ(machine.StandardOutput().substr(0, bad.shown.size()), bad.shown) << bad.name;
  }
}

TEST(OutOfLimits, ALineWithoutDollarStopsAtTheBlockEnd) {
  auto bytes = BuildBlock({.showText = 1, .lineCount = 1, .lines = {std::string(50, 'q')}});
  bytes.pop_back();  // its "$"
  VirtualMachine machine;
  PlayOnVirtualMachine(SongView(bytes), machine);
  EXPECT_EQ(machine.StandardOutput(), std::string(50, 'q'));
  EXPECT_TRUE(machine.PortWrites().empty());
}

}  // namespace
}  // namespace tuneplay
