// Any bytes typed at a terminal, read back by the key reader from a pipe.
// Every byte lands in exactly one key, in order; no key keeps more than its
// bound however long the sequence; the reader never waits once the bytes are
// there, and it sees the end after the last key.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "common/fuzz_input.h"
#include "common/fuzz_target.h"
#include "common/key_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const bool utf8 = (input.Byte() & 1) != 0;
  std::string typed = input.Rest();
  typed.resize(std::min<std::size_t>(typed.size(), 60000));  // what a pipe holds unread

  int ends[2];
  if (pipe(ends) != 0) return 0;
  const ssize_t written = write(ends[1], typed.data(), typed.size());
  close(ends[1]);
  FUZZ_REQUIRE(written == static_cast<ssize_t>(typed.size()), "the pipe takes the input whole");

  terminal::KeyReader reader(ends[0], utf8, 0);
  std::size_t at = 0;
  terminal::Key key;
  terminal::KeyReader::Result result;
  while ((result = reader.Read(key, 0)) == terminal::KeyReader::Result::kKey) {
    FUZZ_REQUIRE(key.length >= 1 && at + key.length <= typed.size(), "a key is bytes that came");
    FUZZ_REQUIRE(key.cut == (key.length > terminal::Key::kKeptBytes), "only a long key is cut");
    const auto kept = key.Bytes();
    FUZZ_REQUIRE(
        std::equal(kept.begin(), kept.end(), typed.begin() + at,
                   [](std::uint8_t k, char t) { return k == static_cast<std::uint8_t>(t); }),
        "a key keeps its own first bytes");
    if (key.length == 1 && key.kept[0] < 0x80)
      FUZZ_REQUIRE(terminal::CharacterCodeOfKey(key, utf8) == key.kept[0],
                   "an ASCII byte is its own character code");
    at += key.length;
  }
  close(ends[0]);
  FUZZ_REQUIRE(result == terminal::KeyReader::Result::kEnded, "the reader sees the end");
  FUZZ_REQUIRE(at == typed.size(), "every byte is in one key");
  FUZZ_REQUIRE(!reader.Waiting(), "nothing waits after the end");
  return 0;
}
