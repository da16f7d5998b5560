/*
 * Checks how DecodeTerminalKey reads the first key from a terminal's bytes: its PC code and how
 * many bytes it used. Escape sequences give code 0, and the flag for more input decides whether an
 * unfinished one is waited for or closed.
 */
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tuneplay {
namespace {

struct Case {
  const char* why;
  std::string bytes;
  bool moreMayCome;
  int code;  // -1: undecided, wait for more
  // The bytes to drop before decoding the next key: 1 for "ab", which leaves the b. Not compared
  // when undecided.
  std::size_t length;
};

TEST(DecodeTerminalKey, GivesThePcCodes) {
  const std::vector<Case> cases = {
      {"a letter", "ab", true, 'a', 1},
      {"Enter", "\r", true, 13, 1},
      {"a lone Esc, nothing more coming", "\x1b", false, 27, 1},
      {"Esc, more may come", "\x1b", true, -1, 0},
      {"cursor up", "\x1b[A", true, 0, 3},
      {"cursor up in application mode", "\x1bOA", true, 0, 3},
      {"F5", "\x1b[15~x", true, 0, 5},
      {"shift cursor right", "\x1b[1;2C", true, 0, 6},
      {"an unfinished sequence, more may come", "\x1b[1;", true, -1, 0},
      {"an unfinished sequence, nothing more", "\x1b[1;", false, 0, 4},
      {"Alt and a letter",
       "\x1b"
       "a",
       true, 0, 2},
      {"Esc pressed twice", "\x1b\x1b", true, 27, 1},
      {"a byte above 127", "\xe9", true, 0xE9, 1},
  };
  for (const Case& c : cases) {
    // Unsigned bytes keep \xe9 at 0xE9 where plain char is signed.
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    const auto key = DecodeTerminalKey(bytes, c.moreMayCome);
    if (c.code < 0) {
      EXPECT_FALSE(key) << c.why;
      continue;
    }
    ASSERT_TRUE(key) << c.why;
    EXPECT_EQ(key->code, c.code) << c.why;
    EXPECT_EQ(key->length, c.length) << c.why;
  }
}

}  // namespace
}  // namespace tuneplay
