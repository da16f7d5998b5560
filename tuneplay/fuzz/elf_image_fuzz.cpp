// Any bytes as a program file. Where the ELF locator finds the image's end,
// it lies inside the file and past the header, and bytes appended behind
// the file (a song block) do not move it: the block can always be found
// again where it was put.
#include <vector>

#include "common/fuzz_target.h"
#include "core/elf_image.h"
#include "tool/song_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  const auto end = tuneplay::FindElfImageEnd(file);
  const auto split = tuneplay::tool::SplitSongProgram(file);
  FUZZ_REQUIRE(end.has_value() == split.has_value(), "the split follows the locator");
  if (!end) return 0;
  FUZZ_REQUIRE(*end >= 64 && *end <= size, "the image ends inside the file, past its header");
  FUZZ_REQUIRE(split->player.size() == *end && split->block.size() == size - *end,
               "player and block make up the file");

  std::vector<std::uint8_t> withBlock = file;
  withBlock.insert(withBlock.end(), file.begin(), file.end());
  FUZZ_REQUIRE(tuneplay::FindElfImageEnd(withBlock) == end,
               "a block behind the image does not move its end");
  return 0;
}
