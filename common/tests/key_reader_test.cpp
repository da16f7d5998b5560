/*
 * Feeds typed bytes through a pipe to the key reader and checks where one key ends and the next
 * begins. One table of cases serves two tests: the first reads key by key while a second thread
 * types, the other frames the same bytes all at once, and both must agree. What stays in the pipe
 * is checked as well, since a reader that took too much would swallow input meant for whoever
 * reads next. The remaining tests cover waiting times, long sequences, end of input and character
 * codes.
 */
#include "common/key_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace terminal {
namespace {

// A pipe standing in for the terminal; the test writes what a person typed.
class Input {
 public:
  Input() {
    EXPECT_EQ(pipe(fds_), 0);
    // Non-blocking, so that the loop in Unread() ends at an empty queue even while the write end
    // is still open.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Input() {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int ReadEnd() const { return fds_[0]; }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    close(fds_[1]);
    // Marks the write end as closed, so that the destructor does not close the same number again.
    fds_[1] = -1;
  }
  // What is still in the kernel's queue.
  std::string Unread() {
    // Reads the pipe directly and empties it, so a byte the reader has already taken but not
    // handed out does not show up here.
    std::string rest;
    char byte;
    while (read(fds_[0], &byte, 1) == 1) rest += byte;
    return rest;
  }

 private:
  int fds_[2];
};

std::string Text(const Key& key) {
  const auto bytes = key.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

struct Case {
  const char* what;
  std::vector<std::string> writes;  // each a separate write, a moment apart
  int keysToRead;
  std::vector<std::string> keys;
  std::string unread;  // left in the queue after those keys
};

// Some literals are split, as in "\xc3" "a", because a hex escape runs on as long as hex digits
// follow and would take the letter in.
const std::vector<Case> kCases = {
    {"letters: one taken, the rest unread", {"abc"}, 1, {"a"}, "bc"},
    {"UTF-8 character whole", {"\xc3\xa9x"}, 1, {"\xc3\xa9"}, "x"},
    {"UTF-8 split across writes", {"\xe2\x82", "\xac!"}, 1, {"\xe2\x82\xac"}, "!"},
    {"four-byte character", {"\xf0\x9f\x98\x80z"}, 1, {"\xf0\x9f\x98\x80"}, "z"},
    {"cursor key", {"\x1b[Aq"}, 1, {"\x1b[A"}, "q"},
    {"sequence split across writes", {"\x1b[1", ";5D"}, 1, {"\x1b[1;5D"}, ""},
    {"function key with a number", {"\x1b[15~\x1b[A"}, 1, {"\x1b[15~"}, "\x1b[A"},
    {"SS3 key", {"\x1bOPk"}, 1, {"\x1bOP"}, "k"},
    {"modified SS3 key", {"\x1bO5Pk"}, 1, {"\x1bO5P"}, "k"},
    {"Linux console F1", {"\x1b[[Ax"}, 1, {"\x1b[[A"}, "x"},
    {"Alt with a letter", {"\x1bxy"}, 1, {"\x1bx"}, "y"},
    {"Alt with a UTF-8 character", {"\x1b\xc3\xa9."}, 1, {"\x1b\xc3\xa9"}, "."},
    {"Alt with Backspace", {"\x1b\x7f-"}, 1, {"\x1b\x7f"}, "-"},
    {"rxvt Alt with a cursor key", {"\x1b\x1b[Ab"}, 1, {"\x1b\x1b[A"}, "b"},
    {"lone Esc, nothing after", {"\x1b"}, 1, {"\x1b"}, ""},
    {"Esc then Ctrl-C: two keys", {"\x1b\x03z"}, 2, {"\x1b", "\x03"}, "z"},
    {"Alt+Esc then a letter", {"\x1b\x1bq"}, 2, {"\x1b\x1b", "q"}, ""},
    {"sequence broken off by Enter", {"\x1b[1\r"}, 2, {"\x1b[1", "\r"}, ""},
    {"broken UTF-8: the lead alone",
     {"\xc3"
      "a"},
     2,
     {"\xc3", "a"},
     ""},
    {"stray continuation byte",
     {"\xa9"
      "a"},
     1,
     {"\xa9"},
     "a"},
    {"paste: one key at a time", {"hello world"}, 5, {"h", "e", "l", "l", "o"}, " world"},
    {"Ctrl-S and Ctrl-backslash are bytes", {"\x13\x1c"}, 2, {"\x13", "\x1c"}, ""},
};

TEST(KeyReader, TakesOneKeyAndLeavesTheRest) {
  for (const Case& c : kCases) {
    Input input;
    // A rest-of-key wait far above any preemption: a split key must not
    // fall apart on a busy machine.
    KeyReader reader(input.ReadEnd(), true, 2000);
    // Types alongside the reads, so that the 20 ms pause falls in the middle of a split key: after
    // "\x1b[1" the reader has to wait for ";5D" to come.
    std::thread typist([&] {
      for (const std::string& chunk : c.writes) {
        input.Type(chunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    std::vector<std::string> keys;
    for (int i = 0; i < c.keysToRead; ++i) {
      Key key;
      // Leaves the loop rather than the test: the thread must still be joined, and the shorter
      // list of keys then fails the comparison below under the case's name.
      if (reader.Read(key, 5000) != KeyReader::Result::kKey) break;
      keys.push_back(Text(key));
    }
    typist.join();
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(input.Unread(), c.unread) << c.what;
  }
}

// Bytes that have all come at once frame into the same keys as the reader
// reads them from a terminal, the unread rest included.
TEST(KeysOf, FramesAsTheReaderDoes) {
  for (const Case& c : kCases) {
    std::string all;
    for (const std::string& chunk : c.writes) all += chunk;
    std::vector<std::string> keys;
    for (const Key& key :
         KeysOf({reinterpret_cast<const std::uint8_t*>(all.data()), all.size()}, true))
      keys.push_back(Text(key));
    std::string taken;
    // KeysOf() frames all the bytes, so it can return more keys than the case reads; only the
    // first keysToRead count here. at() throws if there are fewer, before the iterator range below
    // could run past the end.
    for (int i = 0; i < c.keysToRead; ++i) taken += keys.at(i);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + c.keysToRead), c.keys)
        << c.what;
    EXPECT_EQ(all.substr(taken.size()), c.unread) << c.what;
  }
}

// Uses the reader's own default wait for the rest of a key. The 5000 given to Read() must not be
// what ends a lone Esc, or the upper bound below fails.
TEST(KeyReader, LoneEscWaitsOnlyAMoment) {
  Input input;
  KeyReader reader(input.ReadEnd(), true);
  input.Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  Key key;
  ASSERT_EQ(reader.Read(key, 5000), KeyReader::Result::kKey);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Text(key), "\x1b");
  // Long enough for the rest of a key's sequence to come over a slow line,
  // short enough that Esc still feels at once.
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_LT(waited, std::chrono::milliseconds(300));
}

TEST(KeyReader, KeepsABoundedPartOfAnEndlessSequence) {
  Input input;
  KeyReader reader(input.ReadEnd(), true, 2000);
  const std::string parameters(5000, '1');
  input.Type("\x1b[" + parameters + "~x");
  Key key;
  ASSERT_EQ(reader.Read(key, 1000), KeyReader::Result::kKey);
  EXPECT_TRUE(key.cut);
  // The length counts the whole sequence, 5000 digits plus Esc, "[" and "~", or 5003, while
  // Bytes() holds just the part kept. The reader goes on to the final "~" even after it stops
  // keeping bytes, so that only "x" is left over.
  EXPECT_EQ(key.length, parameters.size() + 3);
  EXPECT_EQ(key.Bytes().size(), Key::kKeptBytes);
  EXPECT_EQ(CharacterCodeOfKey(key, true), 0);
  EXPECT_EQ(input.Unread(), "x");
}

TEST(KeyReader, HeldBackByteIsTheNextKeysFirst) {
  Input input;
  KeyReader reader(input.ReadEnd(), true, 2000);
  input.Type("\x1b[2\x1b[B");
  Key key;
  ASSERT_EQ(reader.Read(key, 1000), KeyReader::Result::kKey);
  // Only by taking the second Esc can the reader tell that "\x1b[2" has been broken off. That Esc
  // is no longer in the pipe, so the next Read() has to start from it, or the cursor key would
  // fall apart into "[" and "B".
  EXPECT_EQ(Text(key), "\x1b[2");
  EXPECT_TRUE(reader.Waiting());
  ASSERT_EQ(reader.Read(key, 1000), KeyReader::Result::kKey);
  EXPECT_EQ(Text(key), "\x1b[B");
  EXPECT_FALSE(reader.Waiting());
}

TEST(KeyReader, EndOfInputAndNothingTyped) {
  Input input;
  KeyReader reader(input.ReadEnd(), true);
  Key key;
  EXPECT_EQ(reader.Read(key, 0), KeyReader::Result::kNothing);
  EXPECT_FALSE(reader.Waiting());
  input.Type("q");
  // A pipe hands out what is queued before it reports its end, so "q" still arrives, and after it
  // each further read says kEnded.
  input.Close();
  ASSERT_EQ(reader.Read(key, 1000), KeyReader::Result::kKey);
  EXPECT_EQ(Text(key), "q");
  EXPECT_EQ(reader.Read(key, 1000), KeyReader::Result::kEnded);
  EXPECT_EQ(reader.Read(key, 1000), KeyReader::Result::kEnded);
}

TEST(KeyReader, WithoutUtf8EveryHighByteIsAKey) {
  Input input;
  KeyReader reader(input.ReadEnd(), false);
  input.Type("\xc3\xa9");
  Key key;
  ASSERT_EQ(reader.Read(key, 1000), KeyReader::Result::kKey);
  EXPECT_EQ(Text(key), "\xc3");
  // The code is the byte itself here, whereas with UTF-8 on the same lone 0xC3 is a broken lead
  // and gives 0.
  EXPECT_EQ(CharacterCodeOfKey(key, false), 0xC3);
  EXPECT_EQ(input.Unread(), "\xa9");
}

// Builds a key without the reader, so no framing takes place. The bytes have to fit in kept; the
// longest used below is four.
Key KeyOf(const std::string& bytes) {
  Key key;
  for (char c : bytes) key.kept[key.length++] = static_cast<std::uint8_t>(c);
  return key;
}

// The expected codes are code page 437 bytes, not Unicode: e acute is U+00E9 but gives 130, or
// 0x82. 0 means the key has no such code, be it a cursor key, an Alt combination or a character
// outside the code page.
TEST(KeyReader, CharacterCodes) {
  struct CodeCase {
    const char* what;
    std::string bytes;
    int code;
  };
  const std::vector<CodeCase> cases = {
      {"letter", "a", 97},
      {"Esc", "\x1b", 27},
      {"Ctrl-S", "\x13", 19},
      {"Ctrl-backslash", "\x1c", 28},
      {"Enter", "\r", 13},
      {"e acute", "\xc3\xa9", 130},
      {"pound sign", "\xc2\xa3", 156},
      {"sharp s", "\xc3\x9f", 225},
      {"light shade", "\xe2\x96\x91", 0xB0},
      {"o slash has no code page 437 glyph", "\xc3\xb8", 0},
      {"euro sign", "\xe2\x82\xac", 0},
      {"emoji", "\xf0\x9f\x98\x80", 0},
      {"cursor key", "\x1b[A", 0},
      {"Alt with a letter", "\x1bx", 0},
      {"broken UTF-8 lead", "\xc3", 0},
  };
  for (const CodeCase& c : cases)
    EXPECT_EQ(CharacterCodeOfKey(KeyOf(c.bytes), true), c.code) << c.what;
}

}  // namespace
}  // namespace terminal
