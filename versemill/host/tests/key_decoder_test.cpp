/*
 * Feeds terminal byte sequences to KeyDecoder and checks the character, scan code and break flag
 * of the events that come out. The table test calls Feed, Pending and Timeout itself, so it also
 * checks when a sequence counts as complete. The two tests that build their input, for named keys
 * with modifiers and for character keys, go through ExpectKey and Decode, which calls Timeout only
 * while something is pending. Separate inputs get separate decoders, so no half-read sequence
 * carries over from one to the next.
 */
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace versemill::host {
namespace {

// One key as the test table writes it: character and scan code, or a break.
struct Expected {
  int character;
  int scanCode;
  bool isBreak = false;
};

// The table test compares character and scan code for breaks too, so a break event must carry 0 in
// both besides its flag.
constexpr Expected kBreak{0, 0, true};

// One row of the table: the bytes, given to a new decoder, must produce exactly these keys in this
// order. An empty key list means the bytes are swallowed without an event, as for a focus report.
struct Case {
  const char* what;
  // A std::string and not a C string, because Ctrl+Space is a NUL byte; that row builds it with an
  // explicit length, as a literal would end at the NUL.
  std::string bytes;
  // True also demands that the decoder is still waiting after the last byte, and false that it is
  // not. A sequence that completes too early or too late therefore fails even if its keys are
  // right.
  bool timeout;  // nothing more arrives after the bytes
  std::vector<Expected> keys;
};

// Sequences as xterm, tmux, rxvt and the Linux console send them.
const std::vector<Case>& Cases() {
  // Some literals are split in two because a hex escape takes in all the hex digits that follow
  // it: written in one piece, "\x03" and "c" would become the single byte 3Ch. Keep the split when
  // adding a row whose next character is 0-9 or a-f in either case.
  static const std::vector<Case> cases = {
      // Characters as the PC gives them.
      {"letter", "a", false, {{'a', 0x1E}}},
      {"capital", "Q", false, {{'Q', 0x10}}},
      {"digit", "7", false, {{'7', 0x08}}},
      {"space", " ", false, {{' ', 0x39}}},
      {"shifted symbol", "?", false, {{'?', 0x35}}},
      {"Enter is CR", "\r", false, {{13, 0x1C}}},
      {"Ctrl+Enter is LF", "\n", false, {{10, 0x1C}}},
      {"Tab", "\t", false, {{9, 0x0F}}},
      {"Backspace as DEL", "\x7f", false, {{8, 0x0E}}},
      {"Backspace as BS", "\x08", false, {{8, 0x0E}}},
      {"Ctrl+A", "\x01", false, {{1, 0x1E}}},
      {"Ctrl+Z", "\x1a", false, {{26, 0x2C}}},
      {"Ctrl+S and Ctrl+Q", "\x13\x11", false, {{19, 0x1F}, {17, 0x10}}},
      {"Ctrl+Backslash", "\x1c", false, {{0x1C, 0x2B}}},
      {"Ctrl+Space", std::string(1, '\0'), false, {{0, 0x03}}},
      {"Ctrl-C is the break", "\x03", false, {kBreak}},
      {"break among keys",
       "ab\x03"
       "c",
       false,
       {{'a', 0x1E}, {'b', 0x30}, kBreak, {'c', 0x2E}}},
      {"burst of keys", "xyz", false, {{'x', 0x2D}, {'y', 0x15}, {'z', 0x2C}}},

      // Esc.
      {"lone Esc after the timeout", "\x1b", true, {{27, 0x01}}},
      {"Esc Esc is Alt+Esc", "\x1b\x1b", true, {{0, 0x01}}},
      {"Esc then Ctrl-C", "\x1b\x03", false, {{27, 0x01}, kBreak}},
      {"Esc then Enter is Alt+Enter", "\x1b\r", false, {{0, 0x1C}}},

      // Alt with a character: 0 and the key's scan code.
      {"Alt+q", "\x1bq", false, {{0, 0x10}}},
      {"Alt+Q", "\x1bQ", false, {{0, 0x10}}},
      {"Alt+m", "\x1bm", false, {{0, 0x32}}},
      {"Alt+1",
       "\x1b"
       "1",
       false,
       {{0, 0x78}}},
      {"Alt+0",
       "\x1b"
       "0",
       false,
       {{0, 0x81}}},
      {"Alt+=", "\x1b=", false, {{0, 0x83}}},
      {"Alt+Backspace", "\x1b\x7f", false, {{0, 0x0E}}},
      {"Alt+Tab", "\x1b\t", false, {{0, 0xA5}}},
      {"Alt+[ by hand", "\x1b[", true, {{0, 0x1A}}},
      {"Alt+O by hand", "\x1bO", true, {{0, 0x18}}},

      // Function keys.
      {"F1 SS3", "\x1bOP", false, {{0, 0x3B}}},
      {"F2 SS3", "\x1bOQ", false, {{0, 0x3C}}},
      {"F3 SS3", "\x1bOR", false, {{0, 0x3D}}},
      {"F4 SS3", "\x1bOS", false, {{0, 0x3E}}},
      {"F1 CSI P (tmux)", "\x1b[P", false, {{0, 0x3B}}},
      {"F1 rxvt", "\x1b[11~", false, {{0, 0x3B}}},
      {"F4 rxvt", "\x1b[14~", false, {{0, 0x3E}}},
      {"F5", "\x1b[15~", false, {{0, 0x3F}}},
      {"F6", "\x1b[17~", false, {{0, 0x40}}},
      {"F7", "\x1b[18~", false, {{0, 0x41}}},
      {"F8", "\x1b[19~", false, {{0, 0x42}}},
      {"F9", "\x1b[20~", false, {{0, 0x43}}},
      {"F10", "\x1b[21~", false, {{0, 0x44}}},
      {"F11", "\x1b[23~", false, {{0, 0x85}}},
      {"F12", "\x1b[24~", false, {{0, 0x86}}},
      {"Linux console F1", "\x1b[[A", false, {{0, 0x3B}}},
      {"Linux console F5", "\x1b[[E", false, {{0, 0x3F}}},
      {"Shift+F1", "\x1b[1;2P", false, {{0, 0x54}}},
      {"Ctrl+F1", "\x1b[1;5P", false, {{0, 0x5E}}},
      {"Alt+F1", "\x1b[1;3P", false, {{0, 0x68}}},
      {"Shift+F5", "\x1b[15;2~", false, {{0, 0x58}}},
      {"Ctrl+F10", "\x1b[21;5~", false, {{0, 0x67}}},
      {"Alt+F10", "\x1b[21;3~", false, {{0, 0x71}}},
      {"Shift+F10", "\x1b[21;2~", false, {{0, 0x5D}}},
      {"Shift+F11", "\x1b[23;2~", false, {{0, 0x87}}},
      {"Shift+F12", "\x1b[24;2~", false, {{0, 0x88}}},
      {"Ctrl+F11", "\x1b[23;5~", false, {{0, 0x89}}},
      {"Ctrl+F12", "\x1b[24;5~", false, {{0, 0x8A}}},
      {"Alt+F11", "\x1b[23;3~", false, {{0, 0x8B}}},
      {"Alt+F12", "\x1b[24;3~", false, {{0, 0x8C}}},
      {"Ctrl+Alt+F1: Ctrl wins", "\x1b[1;7P", false, {{0, 0x5E}}},
      {"Ctrl+F1 rxvt", "\x1b[11^", false, {{0, 0x5E}}},
      {"Alt+F1 rxvt", "\x1b\x1b[11~", false, {{0, 0x68}}},

      // Cursor and editing keys.
      {"Up", "\x1b[A", false, {{0, 0x48}}},
      {"Down", "\x1b[B", false, {{0, 0x50}}},
      {"Right", "\x1b[C", false, {{0, 0x4D}}},
      {"Left", "\x1b[D", false, {{0, 0x4B}}},
      {"Home", "\x1b[H", false, {{0, 0x47}}},
      {"End", "\x1b[F", false, {{0, 0x4F}}},
      {"Up application mode", "\x1bOA", false, {{0, 0x48}}},
      {"Home application mode", "\x1bOH", false, {{0, 0x47}}},
      {"End application mode", "\x1bOF", false, {{0, 0x4F}}},
      {"Home ~", "\x1b[1~", false, {{0, 0x47}}},
      {"Ins", "\x1b[2~", false, {{0, 0x52}}},
      {"Del", "\x1b[3~", false, {{0, 0x53}}},
      {"End ~", "\x1b[4~", false, {{0, 0x4F}}},
      {"PgUp", "\x1b[5~", false, {{0, 0x49}}},
      {"PgDn", "\x1b[6~", false, {{0, 0x51}}},
      {"Home rxvt", "\x1b[7~", false, {{0, 0x47}}},
      {"End rxvt", "\x1b[8~", false, {{0, 0x4F}}},
      {"Shift+Up gives the plain code", "\x1b[1;2A", false, {{0, 0x48}}},
      {"Shift+Home gives the plain code", "\x1b[1;2H", false, {{0, 0x47}}},
      {"Shift+Del gives the plain code", "\x1b[3;2~", false, {{0, 0x53}}},
      {"Shift+Up rxvt", "\x1b[a", false, {{0, 0x48}}},
      {"Shift+Ins rxvt", "\x1b[2$", false, {{0, 0x52}}},
      {"Ctrl+Left", "\x1b[1;5D", false, {{0, 0x73}}},
      {"Ctrl+Right", "\x1b[1;5C", false, {{0, 0x74}}},
      {"Ctrl+End", "\x1b[1;5F", false, {{0, 0x75}}},
      {"Ctrl+PgDn", "\x1b[6;5~", false, {{0, 0x76}}},
      {"Ctrl+Home", "\x1b[1;5H", false, {{0, 0x77}}},
      {"Ctrl+PgUp", "\x1b[5;5~", false, {{0, 0x84}}},
      {"Ctrl+Up", "\x1b[1;5A", false, {{0, 0x8D}}},
      {"Ctrl+Down", "\x1b[1;5B", false, {{0, 0x91}}},
      {"Ctrl+Ins", "\x1b[2;5~", false, {{0, 0x92}}},
      {"Ctrl+Del", "\x1b[3;5~", false, {{0, 0x93}}},
      {"Ctrl+Up rxvt", "\x1bOa", false, {{0, 0x8D}}},
      {"Ctrl+Del rxvt", "\x1b[3^", false, {{0, 0x93}}},
      {"Alt+Home", "\x1b[1;3H", false, {{0, 0x97}}},
      {"Alt+Up", "\x1b[1;3A", false, {{0, 0x98}}},
      {"Alt+PgUp", "\x1b[5;3~", false, {{0, 0x99}}},
      {"Alt+Left", "\x1b[1;3D", false, {{0, 0x9B}}},
      {"Alt+Right", "\x1b[1;3C", false, {{0, 0x9D}}},
      {"Alt+End", "\x1b[1;3F", false, {{0, 0x9F}}},
      {"Alt+Down", "\x1b[1;3B", false, {{0, 0xA0}}},
      {"Alt+PgDn", "\x1b[6;3~", false, {{0, 0xA1}}},
      {"Alt+Ins", "\x1b[2;3~", false, {{0, 0xA2}}},
      {"Alt+Del", "\x1b[3;3~", false, {{0, 0xA3}}},
      {"Meta counts as Alt", "\x1b[1;9A", false, {{0, 0x98}}},
      {"Alt+Up rxvt", "\x1b\x1b[A", false, {{0, 0x98}}},
      {"Shift+Tab", "\x1b[Z", false, {{0, 0x0F}}},
      {"keypad Enter", "\x1bOM", false, {{13, 0x1C}}},
      {"two sequences at once", "\x1b[A\x1bOP", false, {{0, 0x48}, {0, 0x3B}}},
      {"sequence then a letter", "\x1b[6~q", false, {{0, 0x51}, {'q', 0x10}}},

      // What is not a key.
      {"bracketed paste marks are dropped", "\x1b[200~x\x1b[201~", false, {{'x', 0x2D}}},
      {"focus report dropped", "\x1b[I", false, {}},
      {"SGR mouse report dropped", "\x1b[<0;10;5M", false, {}},
      {"unknown ~ key dropped", "\x1b[99~", false, {}},
      {"incomplete sequence dropped at the timeout", "\x1b[1;5", true, {}},
      {"broken sequence: the byte starts anew", "\x1b[1\r", false, {{13, 0x1C}}},

      // Characters beyond ASCII arrive in UTF-8: their code page 437 code.
      {"e acute", "\xc3\xa9", false, {{0x82, 0}}},
      {"pound sign", "\xc2\xa3", false, {{0x9C, 0}}},
      {"light shade", "\xe2\x96\x91", false, {{0xB0, 0}}},
      {"no code page 437 glyph: character 0, still a key", "\xe2\x82\xac", false, {{0, 0}}},
      {"o slash, xterm's Alt-x without meta-sends-escape", "\xc3\xb8", false, {{0, 0}}},
      {"broken UTF-8 dropped",
       "\xc3"
       "a",
       false,
       {{'a', 0x1E}}},
  };
  return cases;
}

TEST(HostKeyDecoder, Table) {
  for (const Case& c : Cases()) {
    // UTF-8 decoding is on, which the rows beyond ASCII depend on: C3h A9h must come out as the
    // one character 82h.
    KeyDecoder decoder(true);
    std::vector<KeyEvent> events;
    decoder.Feed(std::span<const std::uint8_t>(
                     reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                 events);
    if (c.timeout) {
      // Checked before Timeout, since afterwards it could no longer be seen whether the decoder
      // had really waited for more.
      EXPECT_TRUE(decoder.Pending()) << c.what;
      decoder.Timeout(events);
    }
    // Holds for dropped sequences as well: "\x1b[99~" gives no key, but its final byte must still
    // end the wait, or the next key typed would be taken as part of it.
    EXPECT_FALSE(decoder.Pending()) << c.what;
    // The loop below indexes both lists by the same number, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(events.size(), c.keys.size()) << c.what;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].isBreak, c.keys[i].isBreak) << c.what << " key " << i;
      EXPECT_EQ(events[i].key.character, c.keys[i].character) << c.what << " key " << i;
      EXPECT_EQ(events[i].key.scanCode, c.keys[i].scanCode) << c.what << " key " << i;
    }
  }
}

// The PC's codes of every key without a character, from its key code list:
// alone, with Shift, with Ctrl, with Alt. A terminal reports each with
// xterm's modifier parameter 2-16 (1 + Shift 1, Alt 2, Ctrl 4, Meta 8); with
// several held the PC has one code: Ctrl's, else Alt's (Meta counts as Alt),
// else Shift's.
struct NamedKeyCodes {
  const char* name;
  std::string prefix;  // the sequence up to the modifier parameter
  // With no modifier, prefix and final byte alone make the sequence: Home is "\x1b[1H" and F5
  // "\x1b[15~". With one, a semicolon and the parameter go between them.
  char final;
  // Scan codes; the character is 0 for all these keys. The cursor and editing keys repeat the
  // plain code under shift, while the function keys have a code of their own there.
  int plain, shift, ctrl, alt;
};

const std::vector<NamedKeyCodes>& NamedKeys() {
  // F1 to F10 follow a rule that helps when checking a row: Shift adds 19h to the plain code, Ctrl
  // 23h and Alt 2Dh, so F1 at 3Bh gives 54h, 5Eh and 68h. F11 and F12 do not follow it; their
  // codes rise by 2 from one column to the next.
  static const std::vector<NamedKeyCodes> keys = {
      {"Home", "\x1b[1", 'H', 0x47, 0x47, 0x77, 0x97},
      {"Up", "\x1b[1", 'A', 0x48, 0x48, 0x8D, 0x98},
      {"PgUp", "\x1b[5", '~', 0x49, 0x49, 0x84, 0x99},
      {"Left", "\x1b[1", 'D', 0x4B, 0x4B, 0x73, 0x9B},
      {"Right", "\x1b[1", 'C', 0x4D, 0x4D, 0x74, 0x9D},
      {"End", "\x1b[1", 'F', 0x4F, 0x4F, 0x75, 0x9F},
      {"Down", "\x1b[1", 'B', 0x50, 0x50, 0x91, 0xA0},
      {"PgDn", "\x1b[6", '~', 0x51, 0x51, 0x76, 0xA1},
      {"Ins", "\x1b[2", '~', 0x52, 0x52, 0x92, 0xA2},
      {"Del", "\x1b[3", '~', 0x53, 0x53, 0x93, 0xA3},
      {"F1", "\x1b[1", 'P', 0x3B, 0x54, 0x5E, 0x68},
      {"F2", "\x1b[1", 'Q', 0x3C, 0x55, 0x5F, 0x69},
      {"F3", "\x1b[1", 'R', 0x3D, 0x56, 0x60, 0x6A},
      {"F4", "\x1b[1", 'S', 0x3E, 0x57, 0x61, 0x6B},
      {"F5", "\x1b[15", '~', 0x3F, 0x58, 0x62, 0x6C},
      {"F6", "\x1b[17", '~', 0x40, 0x59, 0x63, 0x6D},
      {"F7", "\x1b[18", '~', 0x41, 0x5A, 0x64, 0x6E},
      {"F8", "\x1b[19", '~', 0x42, 0x5B, 0x65, 0x6F},
      {"F9", "\x1b[20", '~', 0x43, 0x5C, 0x66, 0x70},
      {"F10", "\x1b[21", '~', 0x44, 0x5D, 0x67, 0x71},
      {"F11", "\x1b[23", '~', 0x85, 0x87, 0x89, 0x8B},
      {"F12", "\x1b[24", '~', 0x86, 0x88, 0x8A, 0x8C},
  };
  return keys;
}

// Decodes the bytes as if nothing were typed after them. The result does not tell whether the
// timeout was needed; a test that cares has to ask the decoder itself.
std::vector<KeyEvent> Decode(const std::string& bytes) {
  KeyDecoder decoder(true);
  std::vector<KeyEvent> events;
  decoder.Feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()),
               events);
  // Needed for input that could be the start of something longer, such as a lone Esc, or Esc and
  // "[" typed by hand as Alt+[.
  if (decoder.Pending()) decoder.Timeout(events);
  return events;
}

// Esc in front of a key: Alt. (Appended, not added: GCC 12 warns falsely on
// a literal plus a string here.)
std::string WithEsc(const std::string& key) {
  // When the key is itself a sequence, two Esc stand in a row, as in "\x1b\x1b[1;2H". That must be
  // read as Alt with the key and not as Alt+Esc followed by loose characters.
  std::string bytes = "\x1b";
  bytes += key;
  return bytes;
}

std::string Named(std::string name, const std::string& more) {
  name += more;
  return name;
}

// Expects the bytes to make exactly one key that is no break. A wrong number of events returns
// from this helper only, before events[0] is touched, and the calling test goes on with its next
// key; the label is what tells the failures apart.
void ExpectKey(const std::string& bytes, int character, int scanCode, const std::string& what) {
  const std::vector<KeyEvent> events = Decode(bytes);
  ASSERT_EQ(events.size(), 1u) << what;
  EXPECT_FALSE(events[0].isBreak) << what;
  EXPECT_EQ(events[0].key.character, character) << what;
  EXPECT_EQ(events[0].key.scanCode, scanCode) << what;
}

TEST(HostKeyDecoder, EveryNamedKeyWithEveryModifier) {
  for (const NamedKeyCodes& key : NamedKeys()) {
    ExpectKey(key.prefix + key.final, 0, key.plain, key.name);
    for (int parameter = 2; parameter <= 16; ++parameter) {
      // The parameter is one more than the modifier bits, so 2 is Shift alone and 16 is all four
      // together.
      const int bits = parameter - 1;
      // The order of the tests is the precedence. The mask 10 is Alt 2 plus Meta 8, so parameter 9
      // (bits 8) expects Alt's code, parameter 6 (bits 5, Ctrl and Shift) Ctrl's, and only
      // parameter 2 is left for Shift's.
      const int expected = (bits & 4) ? key.ctrl : (bits & 10) ? key.alt : key.shift;
      // For F5 with parameter 6 this builds "\x1b[15;6~", which must give 62h.
      std::string sequence = key.prefix;
      sequence += ';';
      sequence += std::to_string(parameter);
      sequence += key.final;
      const std::string what = Named(key.name, Named(" ;", std::to_string(parameter)));
      ExpectKey(sequence, 0, expected, what);
      // Alt as an Esc in front (rxvt, or a terminal's meta-sends-escape).
      if (!(bits & 4)) {
        // The Esc adds Alt to what the parameter says, so Alt's code is expected even where the
        // parameter holds Shift alone: Home with parameter 2 gives 47h, and with Esc in front 97h.
        ExpectKey(WithEsc(sequence), 0, key.alt, Named("Esc ", what));
      }
    }
  }
}

TEST(HostKeyDecoder, EveryCharacterKeyAloneWithCtrlAndWithAlt) {
  // The US keyboard's character keys: the character, its shifted one, and
  // the PC's scan code.
  struct CharacterKey {
    char plain;
    char shifted;
    int scanCode;
  };
  const std::vector<CharacterKey> keys = {
      {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
      {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
      {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
      {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
      {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
      {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
      {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
      {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
      {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
      {'.', '>', 0x34}, {'/', '?', 0x35},
  };
  // Alt on the digit row has codes of its own: Alt+1 78h ... Alt+= 83h.
  const std::string digitRow = "1234567890-=";
  for (const CharacterKey& key : keys) {
    const std::string name(1, key.plain);
    ExpectKey(std::string(1, key.plain), key.plain, key.scanCode, name);
    ExpectKey(std::string(1, key.shifted), key.shifted, key.scanCode, Named("Shift ", name));
    // The position in the row gives the Alt code: "1" at 0 is 78h, "0" at 9 is 81h and "=" at 11
    // is 83h. The lookup uses the unshifted character, so Alt with "!" also expects 78h.
    const std::size_t onDigitRow = digitRow.find(key.plain);
    const int alt =
        onDigitRow == std::string::npos ? key.scanCode : 0x78 + static_cast<int>(onDigitRow);
    // "[" here and "O" in the shifted check below also open longer sequences after an Esc. They
    // become Alt keys only through the timeout in Decode.
    ExpectKey(WithEsc(std::string(1, key.plain)), 0, alt, Named("Alt ", name));
    ExpectKey(WithEsc(std::string(1, key.shifted)), 0, alt, Named("Alt Shift ", name));
    // The letter c is left out because its control byte is the break, which ExpectKey would
    // reject; it is checked after the loop.
    if (key.plain >= 'a' && key.plain <= 'z' && key.plain != 'c') {
      // Ctrl with a letter: 1-26, except where the terminal's byte is a key
      // of its own (Ctrl-H Backspace, Ctrl-I Tab, Ctrl-J Ctrl+Enter, Ctrl-M
      // Enter); Ctrl-C is the break.
      const int code = key.plain - 'a' + 1;
      int character = code;
      int scanCode = key.scanCode;
      if (key.plain == 'h') scanCode = 0x0E, character = 8;
      if (key.plain == 'i') scanCode = 0x0F;
      // Only the scan code changes. The character stays 10 for Ctrl-J and 13 for Ctrl-M, which is
      // how Ctrl+Enter and Enter are told apart.
      if (key.plain == 'j' || key.plain == 'm') scanCode = 0x1C;
      ExpectKey(std::string(1, static_cast<char>(code)), character, scanCode, Named("Ctrl ", name));
    }
  }
  const std::vector<KeyEvent> ctrlC = Decode("\x03");
  ASSERT_EQ(ctrlC.size(), 1u);
  EXPECT_TRUE(ctrlC[0].isBreak);
}

TEST(HostKeyDecoder, EscWaitsOnlyForWhatMayFollow) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  decoder.Feed(0x1B, events);
  // Esc alone may be a key or the start of a sequence, so the decoder has to hold it back and
  // report nothing yet.
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(events.empty());
  decoder.Feed('[', events);
  decoder.Feed('1', events);
  decoder.Feed('5', events);
  // "\x1b[15" still lacks its final byte: 3Fh, the code of F5, may come out only after the "~".
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('~', events);  // byte by byte, as a slow link delivers it
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key.scanCode, 0x3F);
  EXPECT_FALSE(decoder.Pending());
}

TEST(HostKeyDecoder, WithoutUtf8HighBytesPassAsTheyAre) {
  // In UTF-8 the byte E9h would begin a three-byte character and leave the decoder waiting. With
  // UTF-8 off it must come out at once, with scan code 0 because no key of the US layout stands
  // for it.
  KeyDecoder decoder(false);
  std::vector<KeyEvent> events;
  decoder.Feed(0xE9, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key.character, 0xE9);
  EXPECT_EQ(events[0].key.scanCode, 0);
}

TEST(HostKeyDecoder, NoKeyEverLooksLikeABreak) {
  // {0, 0} is what WaitKey returns for a break; no real key may give it.
  for (int byte = 0; byte < 256; ++byte) {
    KeyDecoder decoder(false);
    std::vector<KeyEvent> events;
    decoder.Feed(static_cast<std::uint8_t>(byte), events);
    // Called for each byte, waiting or not: it brings out the Esc that 1Bh leaves pending, and for
    // the other bytes it must not add an event that looks like a break.
    decoder.Timeout(events);
    for (const KeyEvent& event : events)
      if (!event.isBreak) {
        // Either value may be 0 on its own: NUL is character 0 with scan code 03h, and E9h has
        // scan code 0. Only both together are ruled out.
        EXPECT_FALSE(event.key.character == 0 && event.key.scanCode == 0) << byte;
      }
  }
}

// Both characters of a key share its scan code, so "~" gives the 29h of the backquote key. These
// are the codes without Alt: "0" is 0Bh here, not the 81h that Alt+0 gives.
TEST(HostScanCodeOfCharacter, UsLayout) {
  EXPECT_EQ(ScanCodeOfCharacter('q'), 0x10);
  EXPECT_EQ(ScanCodeOfCharacter('P'), 0x19);
  EXPECT_EQ(ScanCodeOfCharacter('l'), 0x26);
  EXPECT_EQ(ScanCodeOfCharacter('\\'), 0x2B);
  EXPECT_EQ(ScanCodeOfCharacter('/'), 0x35);
  EXPECT_EQ(ScanCodeOfCharacter('~'), 0x29);
  EXPECT_EQ(ScanCodeOfCharacter('0'), 0x0B);
  EXPECT_EQ(ScanCodeOfCharacter(0x1B), 0x01);
}

}  // namespace
}  // namespace versemill::host
