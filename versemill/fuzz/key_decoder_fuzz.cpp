// Any bytes typed at a terminal, framed into keys by the terminal layer and
// turned into PC keys as versemill's host does, and also fed to a decoder
// unframed. Nothing is left pending once what came has been taken, a key
// press gives at most one PC key a byte, and a break comes only from Ctrl-C.
#include <cstddef>
#include <string>
#include <vector>

#include "common/fuzz_input.h"
#include "common/fuzz_target.h"
#include "common/key_reader.h"
#include "host/key_decoder.h"

namespace {

using versemill::host::KeyDecoder;
using versemill::host::KeyEvent;

void CheckEvents(const std::vector<KeyEvent>& events, std::size_t bytes, bool ctrlC) {
  FUZZ_REQUIRE(events.size() <= bytes, "at most one PC key a byte");
  for (const KeyEvent& event : events)
    if (event.isBreak) FUZZ_REQUIRE(ctrlC, "a break comes only from Ctrl-C");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const bool utf8 = (input.Byte() & 1) != 0;
  const std::string typed = input.Rest();
  const bool ctrlC = typed.find('\x03') != std::string::npos;

  // Framed, one key at a time, as the terminal host takes them.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(typed.data()),
                                            typed.size());
  KeyDecoder framed(utf8);
  std::size_t decoded = 0;
  for (const terminal::Key& key : terminal::KeysOf(bytes, utf8)) {
    std::vector<KeyEvent> events;
    framed.Feed(key.Bytes(), events);
    if (key.cut) framed.Reset();
    if (framed.Pending()) framed.Timeout(events);
    FUZZ_REQUIRE(!framed.Pending(), "a whole key leaves nothing pending");
    CheckEvents(events, key.length, ctrlC);
    decoded += key.length;
  }
  FUZZ_REQUIRE(decoded == typed.size(), "every byte is in one key");

  // Unframed: the decoder alone, however long a sequence runs.
  KeyDecoder raw(utf8);
  std::vector<KeyEvent> events;
  raw.Feed(bytes, events);
  raw.Timeout(events);
  FUZZ_REQUIRE(!raw.Pending(), "a timeout leaves nothing pending");
  CheckEvents(events, typed.size(), ctrlC);
  return 0;
}
