// Any bytes as a song block, written back as source. A block the tool
// accepts must come out as printable UTF-8 text that builds the very same
// block; one it refuses must be refused with a bounded, printable reason.
#include <string>
#include <string_view>
#include <vector>

#include "common/fuzz_target.h"
#include "tool/song_source.h"

namespace {

using namespace tuneplay::tool;

constexpr std::size_t kLongestMessage = 256;

// Printable text: no control byte but the line feed.
bool PrintableLines(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> block(data, data + size);
  if (const auto problem = CheckBlock(block)) {
    FUZZ_REQUIRE(problem->size() <= kLongestMessage && PrintableLines(*problem) &&
                     problem->find('\n') == std::string::npos,
                 "a refusal is one bounded, printable line");
    return 0;
  }
  const std::string source = WriteSongSource(block);
  FUZZ_REQUIRE(PrintableLines(source), "the source is printable text");
  const ParsedSong parsed = ParseSongSource(source);
  FUZZ_REQUIRE(!parsed.error, "the written source builds");
  FUZZ_REQUIRE(parsed.block == block, "it builds the block it was written from");
  return 0;
}
