/*
 * Feeds bytes through a pipe to KeyInput and checks the key codes that come out. Built as for a
 * terminal, it joins escape sequences and UTF-8 characters into single keys; built as for a pipe,
 * it gives each byte as a key of its own. KeyWaiting is asked before the keys are taken and again
 * once they have run out.
 */
#include "host/key_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tuneplay {
namespace {

// A pipe whose write end the test holds: bytes typed, then the input's end.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close(fds_[0]);
    CloseWriteEnd();
  }
  void Type(const std::string& bytes) {
    EXPECT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriteEnd() {
    // The -1 lets the destructor call this again after a test has closed the end, without closing
    // a descriptor number that has since been reused.
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  int ReadEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(KeyInput, FromATerminalEachKeyGivesItsCharacterCode) {
  struct Case {
    const char* what;
    std::string typed;
    std::vector<int> codes;
  };
  // Code 0 is a key without a character code: the three bytes ESC [ A make one such key, while an
  // ESC with nothing after it is 27.
  const std::vector<Case> cases = {
      {"cursor key, letter, F1, Enter", "\x1b[Aa\x1bOP\r", {0, 'a', 0, 13}},
      {"lone Esc", "\x1b", {27}},
      {"Ctrl-S and Ctrl-backslash", "\x13\x1c", {19, 28}},
      {"UTF-8 characters with a code page 437 code", "\xc3\xa9\xc2\xa3\xc3\x9f", {130, 156, 225}},
      {"a character without one is still a key", "\xc3\xb8q", {0, 'q'}},
      {"Alt with a key", "\x1bxq", {0, 'q'}},
  };
  for (const Case& c : cases) {
    Pipe input;
    KeyInput keys(input.ReadEnd(), true, true);
    EXPECT_FALSE(keys.KeyWaiting()) << c.what;
    input.Type(c.typed);
    for (const int code : c.codes) {
      ASSERT_TRUE(keys.KeyWaiting()) << c.what;
      EXPECT_EQ(keys.TakeKey(), code) << c.what;
    }
    EXPECT_FALSE(keys.KeyWaiting()) << c.what;
  }
}

TEST(KeyInput, FromATerminalTheKeysAfterTheFirstStayUnread) {
  Pipe input;
  KeyInput keys(input.ReadEnd(), true, true);
  input.Type("abc");
  EXPECT_EQ(keys.TakeKey(), 'a');
  char rest[8] = {};
  // The write end is still open, so if TakeKey had read ahead and emptied the pipe, this would
  // block.
  EXPECT_EQ(read(input.ReadEnd(), rest, sizeof rest), 2);
  EXPECT_EQ(std::string(rest), "bc");
}

TEST(KeyInput, FromAPipeEveryByteIsAKeyAndTheEndLeavesNoneWaiting) {
  Pipe input;
  KeyInput keys(input.ReadEnd(), false, true);
  input.Type("\x1b[A\xc3\xa9");
  input.CloseWriteEnd();
  for (const int expected : {27, int{'['}, int{'A'}, 0xC3, 0xA9}) {
    ASSERT_TRUE(keys.KeyWaiting());
    EXPECT_EQ(keys.TakeKey(), expected);
  }
  EXPECT_FALSE(keys.KeyWaiting());
  EXPECT_FALSE(keys.KeyWaiting());
  // At the end of the input TakeKey gives 0 and does not wait.
  EXPECT_EQ(keys.TakeKey(), 0);
}

}  // namespace
}  // namespace tuneplay
