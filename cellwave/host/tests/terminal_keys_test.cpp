#include "terminal_keys.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cellwave {
namespace {

struct KeyCase {
  std::string_view bytes;
  std::size_t length;
};

class KeyLengthTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyLengthTest, TakesOneWholeKey) {
  const std::string_view bytes = GetParam().bytes;
  EXPECT_EQ(KeyLength({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
            GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyLengthTest,
                         ::testing::Values(KeyCase{"", 0},       // nothing yet
                                           KeyCase{"a", 1},      //
                                           KeyCase{"ab", 1},     // the next key is left alone
                                           KeyCase{"\x03", 1},   // Ctrl-C is a key
                                           KeyCase{"\r", 1},     //
                                           KeyCase{"\x1b", 0},   // ESC alone, or a sequence to come
                                           KeyCase{"\x1b[", 0},  //
                                           KeyCase{"\x1b[A", 3},            // cursor up
                                           KeyCase{"\x1b[Ab", 3},           //
                                           KeyCase{"\x1b[1;5C", 6},         // Ctrl-right
                                           KeyCase{"\x1b[15~", 5},          // F5
                                           KeyCase{"\x1b[1;5", 0},          //
                                           KeyCase{"\x1bOP", 3},            // F1
                                           KeyCase{"\x1bO", 0},             //
                                           KeyCase{"\x1bx", 2},             // Alt-x
                                           KeyCase{"\x1b\x1b[A", 4},        // Alt-up
                                           KeyCase{"\x1b\x1b", 0},          //
                                           KeyCase{"\xC3\xA9", 2},          // e acute
                                           KeyCase{"\xC3", 0},              //
                                           KeyCase{"\xE2\x82\xAC", 3},      // euro sign
                                           KeyCase{"\xF0\x9F\x98\x80", 4},  // an emoji
                                           KeyCase{"\x80", 1},  // a stray continuation byte
                                           KeyCase{"\x1b[1\x03",
                                                   3}));  // a sequence cut short by a control

}  // namespace
}  // namespace cellwave
