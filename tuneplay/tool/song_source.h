#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The song source: a plain UTF-8 text a person can write, which the tool
// turns into a song block and back. One statement a line; ";" starts a
// comment outside quotes:
//
//   marker "TUNEHD*"        optional, 7 bytes; this is the default
//   show-text 1             1 shows the title lines (the default when there are any)
//   line-count 3            only with show-text not 1, where it is kept but unused
//   key-abort 1             0 ignores keys while playing
//   repeat 0                0 plays once; else repeat-count times (0 = 256)
//   repeat-count 0
//   title "  ╔══╗  "        one per text line, code page 437 glyphs, \xHH for any byte
//   title-row "  ╔══╗"      a text line padded with spaces to the 80 columns of a row
//   notes                   then one record a line:
//   C6 66 1                 note name (C4, F#5, Bb3) or raw divisor, duration, pause
namespace tuneplay::tool {

// The next code point of UTF-8 text, moving at past it; none when invalid:
// a stray or missing continuation byte, an overlong form (which would let
// one text stand for another), a surrogate or a value past U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at);

// The largest song source read. The largest song within the limits takes
// about 1.3 MB of source (65,535 records, 255 title lines of \xHH escapes);
// the rest leaves room for comments.
inline constexpr std::size_t kMostSongSourceBytes = std::size_t{4} << 20;

// The escape at text[at], a backslash, in a quoted text: \xHH stands for
// the byte HH, \\ and \" for the character. Moves `at` past it; no value,
// `at` unmoved, for anything else.
std::optional<std::uint8_t> ReadEscape(std::string_view text, std::size_t& at);
inline constexpr const char* kEscapeAdvice = "write \\xHH (two hex digits), \\\\ or \\\"";

struct SourceError {
  int line;
  std::string message;
};

// The block a source describes, or the first error, naming its line. Every
// limit of a block is enforced: no block outside them comes out.
struct ParsedSong {
  std::vector<std::uint8_t> block;
  std::optional<SourceError> error;
};
ParsedSong ParseSongSource(std::string_view text);

// Why a block is not one the tool can write as source: it breaks a limit, or
// bytes follow its last note record. No value for a good block.
std::optional<std::string> CheckBlock(std::span<const std::uint8_t> block);

// The source of a good block (see CheckBlock); parsing it gives the block
// back byte for byte.
std::string WriteSongSource(std::span<const std::uint8_t> block);

}  // namespace tuneplay::tool
