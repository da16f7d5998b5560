/*
 * Cuts a stream of terminal bytes into keys and turns a finished key into a character. KeyFramer
 * is a state machine fed one byte at a time that tells where a key ends. KeyReader drives it from
 * a descriptor, where a wait that runs out also ends a key; KeysOf drives it from a buffer, where
 * the end of the buffer does. Both feed a byte that did not belong a second time, after a reset,
 * as the first of the next key.
 */
#include "common/key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/cp437.h"

namespace terminal {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

// The bytes that follow a UTF-8 lead byte, or -1 when it leads nothing.
int Utf8Continuations(std::uint8_t lead) {
  // C0h, C1h and F5h-FFh do not occur in UTF-8 and 80h-BFh only continue a character, so they give
  // -1, as ASCII does.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

KeyFramer::Step KeyFramer::StartCharacter(std::uint8_t byte) {
  // Without UTF-8, or when the byte leads nothing, the byte completes the key at once.
  const int continuations = utf8_ ? Utf8Continuations(byte) : -1;
  if (continuations < 0) {
    state_ = State::kStart;
    return Step::kWhole;
  }
  state_ = State::kUtf8;
  utf8Left_ = continuations;
  return Step::kMore;
}

KeyFramer::Step KeyFramer::Feed(std::uint8_t byte) {
  switch (state_) {
    case State::kStart:
      if (byte == kEscape) {
        state_ = State::kEscape;
        return Step::kMore;
      }
      return StartCharacter(byte);
    case State::kEscape:
    case State::kAltEscape:
      if (byte == '[') {
        state_ = State::kCsiFirst;
        return Step::kMore;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        return Step::kMore;
      }
      // After two Escs only [ or O goes on; with Esc Esc a, the key is the two Escs and a begins
      // the next.
      if (state_ == State::kAltEscape) break;  // Alt with Esc, then another key
      if (byte == kEscape) {
        state_ = State::kAltEscape;  // rxvt's Alt in front of a sequence, or Alt+Esc
        return Step::kMore;
      }
      // Alt with a key: a printable character, Backspace, Tab, Enter or a
      // UTF-8 character. Esc before another control key stood alone.
      if ((byte >= 0x20 && byte <= 0x7F) || byte == 0x08 || byte == 0x09 || byte == 0x0D) {
        state_ = State::kStart;
        return Step::kWhole;
      }
      if (byte >= 0x80) return StartCharacter(byte);
      break;
    case State::kCsiFirst:
      if (byte == '[') {
        state_ = State::kLinuxFunction;
        return Step::kMore;
      }
      // Without a second [ this byte is already a parameter or the final byte. The state changes
      // first, so the call goes one level deep.
      state_ = State::kCsi;
      return Feed(byte);
    case State::kCsi:
      // In ESC [ 1 ; 5 C the bytes up to 5 give kMore and C (43h) ends the key.
      if (byte >= 0x20 && byte <= 0x3F) return Step::kMore;
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kStart;
        return Step::kWhole;
      }
      break;
    case State::kSs3:
      if ((byte >= '0' && byte <= '9') || byte == ';') return Step::kMore;
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kStart;
        return Step::kWhole;
      }
      break;
    case State::kLinuxFunction:
      if (byte >= 0x20 && byte <= 0x7E) {
        state_ = State::kStart;
        return Step::kWhole;
      }
      break;
    case State::kUtf8:
      if ((byte & 0xC0) == 0x80) {
        if (--utf8Left_ > 0) return Step::kMore;
        state_ = State::kStart;
        return Step::kWhole;
      }
      break;
  }
  // Each break above ends here with the byte not taken. kStart accepts every byte, so feeding it
  // again cannot come back here.
  state_ = State::kStart;
  return Step::kBelongsToNext;
}

KeyReader::Byte KeyReader::NextByte(std::uint8_t& byte, int timeoutMs, bool retryOnSignal) {
  // The held byte goes out before the end of input is reported, or it would be lost.
  if (held_) {
    byte = *held_;
    held_.reset();
    return Byte::kGot;
  }
  if (ended_) return Byte::kEnded;
  for (;;) {
    pollfd watch{fd_, POLLIN, 0};
    const int ready = poll(&watch, 1, timeoutMs);
    // A retry waits the full timeout again.
    if (ready < 0 && errno == EINTR && retryOnSignal) continue;
    if (ready <= 0) return Byte::kNothing;
    // A longer read would take bytes of later keys out of the kernel's queue.
    const ssize_t got = read(fd_, &byte, 1);
    if (got == 1) return Byte::kGot;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (retryOnSignal) continue;
      return Byte::kNothing;
    }
    ended_ = true;  // end of input, hang-up or an error: no key will come
    return Byte::kEnded;
  }
}

KeyReader::Result KeyReader::Read(Key& key, int timeoutMs) {
  key = Key{};
  std::uint8_t byte = 0;
  const Byte first = NextByte(byte, timeoutMs, false);
  if (first == Byte::kEnded) return Result::kEnded;
  if (first == Byte::kNothing) return Result::kNothing;
  // A key ended by a timeout or a foreign byte may have left the framer inside a sequence.
  framer_.Reset();
  for (;;) {
    const KeyFramer::Step step = framer_.Feed(byte);
    if (step == KeyFramer::Step::kBelongsToNext) {
      held_ = byte;
      return Result::kKey;
    }
    // The length counts on past the array: a sequence of 40 bytes has length 40, 32 bytes kept and
    // cut set.
    if (key.length < Key::kKeptBytes)
      key.kept[key.length] = byte;
    else
      key.cut = true;
    ++key.length;
    if (step == KeyFramer::Step::kWhole) return Result::kKey;
    // A lone Esc ends here when nothing follows in time. Signals are retried, so that a resize
    // does not split a sequence.
    if (NextByte(byte, restOfKeyWaitMs_, true) != Byte::kGot) return Result::kKey;
  }
}

bool KeyReader::Waiting() {
  if (held_) return true;
  if (ended_) return false;
  pollfd watch{fd_, POLLIN, 0};
  return poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN) != 0;
}

std::vector<Key> KeysOf(std::span<const std::uint8_t> bytes, bool utf8) {
  std::vector<Key> keys;
  KeyFramer framer(utf8);
  Key key;
  const auto finish = [&] {
    if (key.length > 0) keys.push_back(key);
    key = Key{};
    framer.Reset();
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const KeyFramer::Step step = framer.Feed(bytes[at]);
    if (step == KeyFramer::Step::kBelongsToNext) {
      finish();  // the byte begins the next key
      // The index stays, so the same byte is fed to the reset framer.
      continue;
    }
    if (key.length < Key::kKeptBytes)
      key.kept[key.length] = bytes[at];
    else
      key.cut = true;
    ++key.length;
    ++at;
    if (step == KeyFramer::Step::kWhole) finish();
  }
  finish();
  return keys;
}

std::optional<char32_t> CodePointOfKey(const Key& key) {
  const std::span<const std::uint8_t> bytes = key.Bytes();
  if (key.cut || bytes.empty()) return std::nullopt;
  const int continuations = Utf8Continuations(bytes[0]);
  if (continuations < 0 || bytes.size() != static_cast<std::size_t>(continuations) + 1)
    return std::nullopt;
  // The mask drops the lead byte's length bits: for C3h A9h it is 1Fh, leaving 3, and (3 << 6) |
  // 29h is E9h, é.
  char32_t codePoint = bytes[0] & (0x3F >> continuations);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
  }
  return codePoint;
}

std::uint8_t CharacterCodeOfKey(const Key& key, bool utf8) {
  if (key.length == 1) return utf8 && key.kept[0] >= 0x80 ? 0 : key.kept[0];
  if (!utf8) return 0;
  const std::optional<char32_t> codePoint = CodePointOfKey(key);
  if (!codePoint) return 0;
  return cp437::FromCodePoint(*codePoint).value_or(0);
}

}  // namespace terminal
