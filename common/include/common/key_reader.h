#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace terminal {

// How long the rest of a key may take after its first byte before what has
// come counts as typed (a lone Esc). A terminal sends a key's bytes in one
// write; a person needs far longer than this between two keys.
inline constexpr int kLoneEscapeWaitMs = 30;

// The bytes of one key: a byte, a whole UTF-8 character, or an escape
// sequence (CSI, SS3, the Linux console's ESC [ [ x, ESC in front of a key
// for Alt). Only the first kKeptBytes are kept; a longer sequence is still
// read to its end, and marked cut.
struct Key {
  static constexpr std::size_t kKeptBytes = 32;
  std::array<std::uint8_t, kKeptBytes> kept{};
  std::size_t length = 0;  // bytes the key took from the terminal
  bool cut = false;        // longer than kKeptBytes

  std::span<const std::uint8_t> Bytes() const {
    return std::span<const std::uint8_t>(kept.data(), cut ? kKeptBytes : length);
  }
};

// Tells, byte by byte, where a key ends. Feed() answers whether the byte
// belongs to the key and whether the key is then whole; a byte that does not
// belong (Ctrl-C after an Esc, a control byte inside a sequence) starts the
// next key. The state is a few numbers: nothing grows with the input.
class KeyFramer {
 public:
  enum class Step { kMore, kWhole, kBelongsToNext };
  explicit KeyFramer(bool utf8) : utf8_(utf8) {}
  Step Feed(std::uint8_t byte);
  void Reset() { state_ = State::kStart; }

 private:
  enum class State { kStart, kEscape, kAltEscape, kCsiFirst, kCsi, kLinuxFunction, kSs3, kUtf8 };
  Step StartCharacter(std::uint8_t byte);

  bool utf8_;
  State state_ = State::kStart;
  int utf8Left_ = 0;
};

// Reads keys from a terminal one at a time, byte by byte, so that every
// byte after the key it returns is still in the kernel's queue (for the next
// key, or for the shell once the program has ended). The one byte it may
// hold back is one that began the next key; it is the next key's first.
class KeyReader {
 public:
  enum class Result { kKey, kNothing, kEnded };

  KeyReader(int fd, bool utf8, int restOfKeyWaitMs = kLoneEscapeWaitMs)
      : fd_(fd), restOfKeyWaitMs_(restOfKeyWaitMs), framer_(utf8) {}

  // Waits up to timeoutMs (-1: as long as it takes; a signal also ends the
  // wait) for a key to begin, then reads it whole.
  Result Read(Key& key, int timeoutMs);
  // Whether a key has begun arriving; never waits.
  bool Waiting();
  // Forgets the byte held back (after the terminal's input was flushed).
  void Forget() { held_.reset(); }

 private:
  enum class Byte { kGot, kNothing, kEnded };
  Byte NextByte(std::uint8_t& byte, int timeoutMs, bool retryOnSignal);

  int fd_;
  int restOfKeyWaitMs_;
  KeyFramer framer_;
  std::optional<std::uint8_t> held_;
  bool ended_ = false;
};

// The keys of bytes that have all come at once (what a page types for one
// key, a test's input), framed as the reader frames them from a terminal.
std::vector<Key> KeysOf(std::span<const std::uint8_t> bytes, bool utf8);

// The code point of a key that is one whole UTF-8 character, if it is one.
std::optional<char32_t> CodePointOfKey(const Key& key);

// The character code a DOS program reads for a key: a byte is itself (Esc
// 27, Ctrl-S 19), a UTF-8 character its code page 437 code (é 130) or 0
// where it has none, an escape sequence 0.
std::uint8_t CharacterCodeOfKey(const Key& key, bool utf8);

}  // namespace terminal
