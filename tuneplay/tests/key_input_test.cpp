/*
 * Checks KeyInput on a real pipe, once treated as a terminal, where an escape sequence is one key,
 * and once as plain input, where each byte is a key. The tests type bytes, ask KeyWaiting, then
 * take keys in order.
 */
#include "host/key_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
  // The -1 marks the end as closed, so the destructor does not close it again.
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  int ReadEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(KeyInput, FromATerminalSequencesReadAs0AndALoneEscAs27) {
  Pipe input;
  KeyInput keys(input.ReadEnd(), true);
  EXPECT_FALSE(keys.KeyWaiting());
  // Eight bytes but four keys: cursor up, a, F1 and Enter.
  input.Type("\x1b[Aa\x1bOP\r");
  ASSERT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.TakeKey(), 0);
  EXPECT_EQ(keys.TakeKey(), 'a');
  EXPECT_EQ(keys.TakeKey(), 0);
  EXPECT_EQ(keys.TakeKey(), 13);
  // The pipe stays open, so a lone Esc has to be settled without the input's end.
  input.Type("\x1b");
  ASSERT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.TakeKey(), 27);
  EXPECT_FALSE(keys.KeyWaiting());
}

TEST(KeyInput, FromAPipeEveryByteIsAKeyAndTheEndLeavesNoneWaiting) {
  Pipe input;
  KeyInput keys(input.ReadEnd(), false);
  input.Type("\x1b[A");
  input.CloseWriteEnd();
  for (const int expected : {27, int{'['}, int{'A'}}) {
    ASSERT_TRUE(keys.KeyWaiting());
    EXPECT_EQ(keys.TakeKey(), expected);
  }
  EXPECT_FALSE(keys.KeyWaiting());
  // Asked twice because the end of input persists and must not turn into a key later.
  EXPECT_FALSE(keys.KeyWaiting());
}

}  // namespace
}  // namespace tuneplay
