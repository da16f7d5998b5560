#include "host/key_decoder.h"

#include <array>
#include <optional>

#include "common/cp437.h"

namespace versemill::host {
namespace {

// A sequence's parameter bytes kept at the most: no key has more, and a
// longer run of them cannot grow the decoder.
constexpr std::size_t kMostParameterBytes = 32;

constexpr std::uint8_t kEscapeScan = 0x01;
constexpr std::uint8_t kBackspaceScan = 0x0E;
constexpr std::uint8_t kTabScan = 0x0F;
constexpr std::uint8_t kEnterScan = 0x1C;

// The keys without a character code that terminals send sequences for.
enum class NamedKey {
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

enum class Modifier { kPlain, kShift, kCtrl, kAlt };

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// The PC's scan codes of each key, alone and with Shift, Ctrl or Alt. Shift
// with a cursor key gives the plain code, as the numeric pad keys did.
constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8). With
// several held, Ctrl wins over Alt and Alt over Shift (the PC has one code).
Modifier ModifierOfParameter(int parameter) {
  if (parameter < 2) return Modifier::kPlain;
  const int bits = parameter - 1;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & (2 | 8)) return Modifier::kAlt;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kPlain;
}

KeyEvent Key(std::uint8_t character, std::uint8_t scanCode) {
  return KeyEvent{KeyPress{character, scanCode}, false};
}

void EmitNamed(NamedKey key, Modifier modifier, bool alt, std::vector<KeyEvent>& out) {
  if (alt && (modifier == Modifier::kPlain || modifier == Modifier::kShift))
    modifier = Modifier::kAlt;
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  std::uint8_t scan = codes.plain;
  switch (modifier) {
    case Modifier::kPlain:
      scan = codes.plain;
      break;
    case Modifier::kShift:
      scan = codes.shift;
      break;
    case Modifier::kCtrl:
      scan = codes.ctrl;
      break;
    case Modifier::kAlt:
      scan = codes.alt;
      break;
  }
  out.push_back(Key(0, scan));
}

// The key of a "CSI n ~" sequence (also rxvt's "$", "^" and "@" endings).
std::optional<NamedKey> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return NamedKey::kHome;
    case 2:
      return NamedKey::kInsert;
    case 3:
      return NamedKey::kDelete;
    case 4:
    case 8:
      return NamedKey::kEnd;
    case 5:
      return NamedKey::kPageUp;
    case 6:
      return NamedKey::kPageDown;
    case 11:
      return NamedKey::kF1;
    case 12:
      return NamedKey::kF2;
    case 13:
      return NamedKey::kF3;
    case 14:
      return NamedKey::kF4;
    case 15:
      return NamedKey::kF5;
    case 17:
      return NamedKey::kF6;
    case 18:
      return NamedKey::kF7;
    case 19:
      return NamedKey::kF8;
    case 20:
      return NamedKey::kF9;
    case 21:
      return NamedKey::kF10;
    case 23:
      return NamedKey::kF11;
    case 24:
      return NamedKey::kF12;
    default:
      return std::nullopt;
  }
}

// The key of a sequence ending in a letter (CSI or SS3), upper case: cursor
// keys, Home/End and F1-F4. Lower case a-d are rxvt's modified cursor keys.
std::optional<NamedKey> LetterKey(std::uint8_t letter) {
  switch (letter) {
    case 'A':
    case 'a':
      return NamedKey::kUp;
    case 'B':
    case 'b':
      return NamedKey::kDown;
    case 'C':
    case 'c':
      return NamedKey::kRight;
    case 'D':
    case 'd':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    default:
      return std::nullopt;
  }
}

// Splits "1;5" into numbers; nullopt when anything but digits and ";" is in it
// (private parameters such as "<" or "?" belong to reports, not keys).
std::optional<std::vector<int>> ParseParameters(const std::string& text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  int value = 0;
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 10000) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(value);
  return numbers;
}

// Alt with a character key: 0 and the key's scan code; on the digit row the
// PC has codes of their own (Alt+1 78h ... Alt+= 83h). Alt+Space keeps its
// character, as on the PC.
KeyEvent AltCharacter(std::uint8_t character) {
  if (character == ' ') return Key(' ', 0x39);
  const std::uint8_t scan = ScanCodeOfCharacter(character);
  if (scan >= 0x02 && scan <= 0x0D) return Key(0, static_cast<std::uint8_t>(0x78 + scan - 0x02));
  return Key(0, scan);
}

}  // namespace

std::uint8_t ScanCodeOfCharacter(std::uint8_t character) {
  // Unshifted and shifted characters of each key of the US layout.
  struct Row {
    std::uint8_t firstScan;
    const char* plain;
    const char* shifted;
  };
  static constexpr Row kRows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  switch (character) {
    case 27:
      return kEscapeScan;
    case 8:
    case 127:
      return kBackspaceScan;
    case 9:
      return kTabScan;
    case 13:
    case 10:
      return kEnterScan;
    case ' ':
      return 0x39;
    default:
      break;
  }
  for (const Row& row : kRows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      if (static_cast<std::uint8_t>(row.plain[i]) == character ||
          static_cast<std::uint8_t>(row.shifted[i]) == character)
        return static_cast<std::uint8_t>(row.firstScan + i);
    }
  }
  return 0;
}

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& out) {
  for (std::uint8_t byte : bytes) Feed(byte, out);
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  alt_ = false;
  parameters_.clear();
  codePoint_ = 0;
  utf8Remaining_ = 0;
}

void KeyDecoder::Timeout(std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kEscape:
      // A lone Esc (ESC ESC: Alt+Esc).
      out.push_back(alt_ ? Key(0, kEscapeScan) : Key(27, kEscapeScan));
      break;
    case State::kCsi:
      if (parameters_.empty()) out.push_back(AltCharacter('['));  // Alt+[ typed by hand
      break;
    case State::kSs3:
      if (parameters_.empty()) out.push_back(AltCharacter('O'));
      break;
    case State::kLinuxFunction:
    case State::kUtf8:
    case State::kGround:
      break;  // an incomplete sequence is dropped
  }
  Reset();
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kGround:
      FeedGround(byte, out);
      return;

    case State::kEscape:
      if (byte == '[' || byte == 'O') {
        // With ESC ESC in front (alt_ set), rxvt's Alt with a sequence.
        state_ = byte == '[' ? State::kCsi : State::kSs3;
        parameters_.clear();
      } else if (byte == 0x1B) {
        if (!alt_) {
          alt_ = true;  // maybe Alt+Esc, maybe Alt with a sequence
        } else {
          out.push_back(Key(0, kEscapeScan));  // Alt+Esc; this Esc starts anew
          alt_ = false;
        }
      } else if (byte == 0x7F || byte == 0x08) {
        out.push_back(Key(0, kBackspaceScan));
        Reset();
      } else if (byte == 0x0D) {
        out.push_back(Key(0, kEnterScan));
        Reset();
      } else if (byte == 0x09) {
        out.push_back(Key(0, 0xA5));
        Reset();
      } else if (byte >= 0x20 && byte < 0x7F && !alt_) {
        out.push_back(AltCharacter(byte));
        Reset();
      } else {
        // Esc (or Alt+Esc) typed before a control key or another character.
        Timeout(out);
        FeedGround(byte, out);
      }
      return;

    case State::kCsi:
      if (byte == '[' && parameters_.empty()) {
        state_ = State::kLinuxFunction;
      } else if (byte >= 0x30 && byte <= 0x3F) {
        if (parameters_.size() < kMostParameterBytes)
          parameters_.push_back(static_cast<char>(byte));
      } else if (byte == '$') {
        FinishCsi(byte, out);  // rxvt: Shift with a "~" key
      } else if (byte >= 0x20 && byte <= 0x2F) {
        // An intermediate: not a key. The mark takes the last place once
        // the parameters are full, so it is never lost.
        if (parameters_.size() < kMostParameterBytes)
          parameters_.push_back('!');
        else
          parameters_.back() = '!';
      } else if (byte >= 0x40 && byte <= 0x7E) {
        FinishCsi(byte, out);
      } else {
        Reset();  // broken off: dropped, and the byte starts anew
        FeedGround(byte, out);
      }
      return;

    case State::kSs3:
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        if (parameters_.size() < kMostParameterBytes)
          parameters_.push_back(static_cast<char>(byte));
      } else if (byte >= 0x40 && byte <= 0x7E) {
        FinishSs3(byte, out);
      } else {
        Reset();
        FeedGround(byte, out);
      }
      return;

    case State::kLinuxFunction: {
      const bool alt = alt_;
      Reset();
      if (byte >= 'A' && byte <= 'E') {
        EmitNamed(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (byte - 'A')),
                  Modifier::kPlain, alt, out);
      } else if (byte < 0x20 || byte == 0x7F) {
        FeedGround(byte, out);
      }
      return;
    }

    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        Reset();  // a broken character is dropped
        FeedGround(byte, out);
        return;
      }
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--utf8Remaining_ == 0) {
        const char32_t codePoint = codePoint_;
        Reset();
        // Without a code page 437 glyph still a key press: character 0.
        if (codePoint >= 0x80) out.push_back(Key(cp437::FromCodePoint(codePoint).value_or(0), 0));
      }
      return;
  }
}

void KeyDecoder::FeedGround(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == 0x03) {
    out.push_back(KeyEvent{KeyPress{0, 0}, true});
    return;
  }
  if (byte == 0x1B) {
    state_ = State::kEscape;
    alt_ = false;
    return;
  }
  if (byte >= 0x80) {
    if (!utf8_) {
      out.push_back(Key(byte, 0));
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      state_ = State::kUtf8;
      codePoint_ = byte & 0x1F;
      utf8Remaining_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      state_ = State::kUtf8;
      codePoint_ = byte & 0x0F;
      utf8Remaining_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      state_ = State::kUtf8;
      codePoint_ = byte & 0x07;
      utf8Remaining_ = 3;
    }
    return;  // a stray continuation byte is dropped
  }
  switch (byte) {
    case 0x00:
      out.push_back(Key(0, 0x03));
      return;  // Ctrl+Space, Ctrl+@: Ctrl+2 on the PC
    case 0x08:
    case 0x7F:
      out.push_back(Key(8, kBackspaceScan));
      return;
    case 0x09:
      out.push_back(Key(9, kTabScan));
      return;
    case 0x0A:
      out.push_back(Key(10, kEnterScan));
      return;  // Ctrl+Enter
    case 0x0D:
      out.push_back(Key(13, kEnterScan));
      return;
    case 0x1C:
      out.push_back(Key(0x1C, 0x2B));
      return;  // Ctrl+Backslash
    case 0x1D:
      out.push_back(Key(0x1D, 0x1B));
      return;  // Ctrl+]
    case 0x1E:
      out.push_back(Key(0x1E, 0x07));
      return;  // Ctrl+^ (Ctrl+6)
    case 0x1F:
      out.push_back(Key(0x1F, 0x0C));
      return;  // Ctrl+_ (Ctrl+-)
    default:
      break;
  }
  if (byte < 0x20) {  // Ctrl+letter
    out.push_back(Key(byte, ScanCodeOfCharacter(static_cast<std::uint8_t>('a' + byte - 1))));
    return;
  }
  out.push_back(Key(byte, ScanCodeOfCharacter(byte)));
}

void KeyDecoder::FinishCsi(std::uint8_t final, std::vector<KeyEvent>& out) {
  const bool alt = alt_;
  const auto parsed = ParseParameters(parameters_);
  Reset();
  if (!parsed) return;
  const std::vector<int>& p = *parsed;

  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (p.empty() || p.size() > 2) return;
    const auto key = TildeKey(p[0]);
    if (!key) return;  // bracketed paste marks and the like
    Modifier modifier = Modifier::kPlain;
    if (final == '~')
      modifier = p.size() == 2 ? ModifierOfParameter(p[1]) : Modifier::kPlain;
    else if (final == '$')
      modifier = Modifier::kShift;
    else
      modifier = Modifier::kCtrl;
    EmitNamed(*key, modifier, alt, out);
    return;
  }
  if (final == 'Z') {
    out.push_back(Key(0, kTabScan));  // Shift+Tab
    return;
  }
  const auto key = LetterKey(final);
  if (!key || p.size() > 2) return;
  Modifier modifier = p.size() == 2 ? ModifierOfParameter(p[1]) : Modifier::kPlain;
  if (final >= 'a' && final <= 'd') modifier = Modifier::kShift;  // rxvt Shift+cursor
  EmitNamed(*key, modifier, alt, out);
}

void KeyDecoder::FinishSs3(std::uint8_t final, std::vector<KeyEvent>& out) {
  const bool alt = alt_;
  const auto parsed = ParseParameters(parameters_);
  Reset();
  if (!parsed) return;
  const std::vector<int>& p = *parsed;
  if (final == 'M') {
    out.push_back(Key(13, kEnterScan));  // the keypad's Enter
    return;
  }
  // The keypad in application mode: j-y are * + , - . / and 0-9, X is =.
  static constexpr char kKeypad[] = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') {
    const auto character = static_cast<std::uint8_t>(kKeypad[final - 'j']);
    out.push_back(Key(character, ScanCodeOfCharacter(character)));
    return;
  }
  if (final == 'X') {
    out.push_back(Key('=', ScanCodeOfCharacter('=')));
    return;
  }
  const auto key = LetterKey(final);
  if (!key) return;
  Modifier modifier = Modifier::kPlain;
  if (!p.empty()) modifier = ModifierOfParameter(p.back());
  if (final >= 'a' && final <= 'd') modifier = Modifier::kCtrl;  // rxvt Ctrl+cursor
  EmitNamed(*key, modifier, alt, out);
}

}  // namespace versemill::host
