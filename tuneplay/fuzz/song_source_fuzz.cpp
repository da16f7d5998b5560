// Any text as a song source. What builds must be a good block whose source,
// as the tool writes it, builds the same block and writes the same text
// again. What does not build must say why on one line that a terminal shows
// as it is: a bounded message without control bytes.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/fuzz_target.h"
#include "core/song_block.h"
#include "tool/song_source.h"

namespace {

using namespace tuneplay;
using namespace tuneplay::tool;

constexpr std::size_t kLongestMessage = 256;

bool Printable(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedSong parsed = ParseSongSource(text);
  if (parsed.error) {
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    FUZZ_REQUIRE(
        parsed.error->line >= 1 && static_cast<std::size_t>(parsed.error->line) <= lines + 1,
        "the error names a line of the source");
    FUZZ_REQUIRE(parsed.error->message.size() <= kLongestMessage, "the message is bounded");
    FUZZ_REQUIRE(Printable(parsed.error->message), "no control byte in the message");
    FUZZ_REQUIRE(parsed.block.empty(), "no block with an error");
    return 0;
  }
  FUZZ_REQUIRE(parsed.block.size() <= kLargestSongBlock, "a block within the limits");
  FUZZ_REQUIRE(!CheckBlock(parsed.block), "what builds is a good block");
  const std::string written = WriteSongSource(parsed.block);
  const ParsedSong again = ParseSongSource(written);
  FUZZ_REQUIRE(!again.error, "the written source builds");
  FUZZ_REQUIRE(again.block == parsed.block, "the written source builds the same block");
  FUZZ_REQUIRE(WriteSongSource(again.block) == written, "and is written as the same text");
  return 0;
}
