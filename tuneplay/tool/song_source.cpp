/*
 * Converts between the text form of a song and its binary song block, in both directions. On the
 * way in, each line is split into tokens, quoted text is decoded to code page 437 bytes, and a
 * parser gathers fields, titles and notes, then checks them against each other and lays out the
 * block. On the way out, a block is first checked for size and structure and then written as
 * statements that the same parser accepts. The writer relies on that check having passed, since it
 * follows the counts in the block without testing them again.
 */
#include "tool/song_source.h"

#include <algorithm>
#include <array>

#include "common/cp437.h"
#include "core/song_block.h"
#include "tool/pitch.h"
#include "tool/text_format.h"

namespace tuneplay::tool {

// The lead byte gives the number of continuation bytes, and each of those adds six bits. For C3
// A9, one more byte is due: C3 & 1F is 3, and (3 << 6) | 29 gives E9. The caller must ensure that
// at is inside the text. On failure at has moved past the lead byte and any good continuation
// bytes, so a caller that wants to resume must choose its own position.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  // Smallest code point that needs 0, 1, 2 or 3 continuation bytes. A smaller result is an
  // overlong form, such as C0 80, which decodes to 0 where at least 80 is required.
  constexpr std::array<char32_t, 4> kLeast = {0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4) return std::nullopt;
  char32_t codePoint = lead & (0x3F >> more);
  for (int left = more; left > 0; --left) {
    if (at == text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[at]);
    // The offending byte is not consumed, as it may itself start a character.
    if ((next & 0xC0) != 0x80) return std::nullopt;
    ++at;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < kLeast[more] || codePoint > 0x10FFFF) return std::nullopt;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return std::nullopt;
  return codePoint;
}

namespace {

constexpr std::string_view kDefaultMarker = "TUNEHD*";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Counted in decoded bytes, one per screen column, not in bytes of UTF-8.
constexpr std::size_t kMostLineBytes = 80;
// The block holds the line count in one byte and the note count in a 16-bit word, which sets this
// limit and the next.
constexpr std::size_t kMostLines = 255;
constexpr std::size_t kMostNotes = 65535;

// "1 title line", "2 title lines".
std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Token {
  std::string text;  // a quoted string keeps its escapes, without the quotes
  bool quoted;
};

// Splits a line into bare words and quoted strings; ";" outside quotes ends it.
std::optional<std::string> Tokenize(std::string_view line, std::vector<Token>& tokens) {
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else if (c == ';') {
      break;
    } else if (c == '"') {
      std::string text;
      ++at;
      while (at < line.size() && line[at] != '"') {
        // Copies a backslash together with the character after it, so an escaped quote does not
        // end the string. Decoding waits for DecodeQuoted.
        if (line[at] == '\\' && at + 1 < line.size()) text += line[at++];
        text += line[at++];
      }
      if (at == line.size()) return "the string has no closing \"";
      ++at;
      if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != ';') {
        return "a space must follow the closing \"";
      }
      tokens.push_back({text, true});
    } else {
      const std::size_t start = at;
      // A quote inside a bare word is an ordinary character here; it opens a string only at the
      // start of a token.
      while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != ';' &&
             line[at] != '\r') {
        ++at;
      }
      tokens.push_back({std::string(line.substr(start, at - start)), false});
    }
  }
  return std::nullopt;
}

// A token as a message quotes it: its first few dozen characters, with
// every control code and every byte that is not valid UTF-8 written as
// \xHH, so that a terminal shows the message as it is.
std::string Excerpt(std::string_view token) {
  constexpr int kMostCharacters = 32;
  std::string out;
  std::size_t at = 0;
  for (int shown = 0; at < token.size() && shown < kMostCharacters; ++shown) {
    const std::size_t start = at;
    const auto codePoint = NextCodePoint(token, at);
    if (!codePoint || *codePoint < 0x20 || (*codePoint >= 0x7F && *codePoint < 0xA0)) {
      // Steps back to one byte after the start, so a bad sequence is shown byte by byte. The
      // control code U+0085, stored as C2 85, comes out as \xC2 and then, as a stray continuation
      // byte, \x85.
      at = start + 1;
      out += Format("\\x%02X", static_cast<unsigned char>(token[start]));
    } else {
      out += token.substr(start, at - start);
    }
  }
  if (at < token.size()) out += "...";
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code page 437 bytes of a quoted string's text.
std::optional<std::string> DecodeQuoted(std::string_view text, std::string& bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\\') {
      const auto byte = ReadEscape(text, at);
      if (!byte) return std::string("unknown escape: ") + kEscapeAdvice;
      bytes += static_cast<char>(*byte);
      continue;
    }
    const auto codePoint = NextCodePoint(text, at);
    if (!codePoint) return "the text is not valid UTF-8";
    const auto byte = cp437::FromCodePoint(*codePoint);
    if (!byte) {
      return Format("U+%04X has no code page 437 glyph; write the byte as \\xHH",
                    static_cast<unsigned>(*codePoint));
    }
    bytes += static_cast<char>(*byte);
  }
  return std::nullopt;
}

// Bytes as a quoted string: glyphs where a glyph reads back as its byte and
// can be seen, \xHH otherwise.
std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte == 0xFF || cp437::FromCodePoint(cp437::ToCodePoint(byte)) != byte) {
      out += Format("\\x%02X", byte);
    } else {
      cp437::AppendUtf8(out, byte);
    }
  }
  return out + "\"";
}

std::optional<std::uint32_t> ParseNumber(std::string_view word, std::uint32_t most) {
  // Six digits reach at most 999999, so the sum below cannot overflow. Leading zeros count too:
  // 000255 is accepted, 0000255 is not.
  if (word.empty() || word.size() > 6) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// Low byte first: 300 is 0x012C and is stored as 2C 01.
void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The one-byte fields a source may state, in the order the writer states them.
enum Field { kShowText, kLineCount, kKeyAbort, kRepeat, kRepeatCount, kFieldCount };
// Indexed by Field, as is Parser::fields_. A name out of step with its enumerator would put a
// stated value into another field of the block.
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "show-text", "line-count", "key-abort", "repeat", "repeat-count"};

// Line numbers start at 1, which leaves 0 free to mean "not stated". The line also serves to name
// the first statement when a field is repeated.
struct Statement {
  std::uint8_t value = 0;
  int line = 0;  // 0: not stated
};

// Collects one source line by line in its members, then builds the block in Finish. It has two
// phases: statements in free order until "notes", then note records only. Nothing is reset between
// calls, so each source needs a new Parser.
class Parser {
 public:
  ParsedSong Parse(std::string_view text) {
    // Left in place, the mark would become part of the first word and make its keyword unknown.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      ++lineNumber;
      std::string_view line = text.substr(at, end - at);
      // Lines may end in CR LF as well as in LF.
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (auto error = ParseLine(line, lineNumber)) return {{}, SourceError{lineNumber, *error}};
      // Steps over the newline. After a last line without one, this lands past the end and stops
      // the loop; a final newline does not add another line to the count.
      at = end + 1;
    }
    // An empty source still has its one (empty) line.
    return Finish(std::max(lineNumber, 1));
  }

 private:
  std::optional<std::string> ParseLine(std::string_view line, int lineNumber) {
    std::vector<Token> tokens;
    if (auto error = Tokenize(line, tokens)) return error;
    if (tokens.empty()) return std::nullopt;
    // Once "notes" has been seen, keywords have no meaning any more, so a title placed below it is
    // refused as a malformed note.
    if (notesLine_ != 0) return ParseNote(tokens, lineNumber);
    const std::string& keyword = tokens[0].text;
    if (tokens[0].quoted) return "a line starts with a keyword, not a string";
    if (keyword == "notes") {
      if (tokens.size() != 1) return "\"notes\" stands alone on its line";
      notesLine_ = lineNumber;
      return std::nullopt;
    }
    if (keyword == "title" || keyword == "title-row" || keyword == "marker") {
      if (tokens.size() != 2 || !tokens[1].quoted) {
        return keyword + " takes one quoted string";
      }
      std::string bytes;
      if (auto error = DecodeQuoted(tokens[1].text, bytes)) return error;
      if (keyword == "marker") return SetMarker(bytes, lineNumber);
      // A whole row: the next line starts on the next row of the screen.
      if (keyword == "title-row" && bytes.size() < kMostLineBytes)
        bytes.resize(kMostLineBytes, ' ');
      return AddTitle(bytes, lineNumber);
    }
    for (int field = 0; field < kFieldCount; ++field) {
      if (keyword != kFieldNames[field]) continue;
      if (fields_[field].line != 0) {
        return Format("%s is stated twice (first on line %d)", keyword.c_str(),
                      fields_[field].line);
      }
      // A missing, extra, quoted, non-numeric or too large argument all end as no value and share
      // one message.
      const auto value =
          tokens.size() == 2 && !tokens[1].quoted ? ParseNumber(tokens[1].text, 255) : std::nullopt;
      if (!value) return keyword + " takes one number from 0 to 255";
      fields_[field] = {static_cast<std::uint8_t>(*value), lineNumber};
      return std::nullopt;
    }
    return Format("unknown keyword \"%s\"", Excerpt(keyword).c_str());
  }

  std::optional<std::string> AddTitle(const std::string& bytes, int lineNumber) {
    if (titles_.size() == kMostLines) return "a song has at most 255 title lines";
    // Tested on the decoded bytes, so a "$" written as \x24 is caught as well. Inside a title it
    // would end the line early and shift everything read after it.
    if (bytes.find('$') != std::string::npos) {
      return "a title line cannot hold \"$\": it ends the line in the song block";
    }
    if (bytes.size() > kMostLineBytes) {
      return Format("the title line has %zu characters; at most 80 fit", bytes.size());
    }
    // Kept for Finish, which can tell only at the end whether titles are allowed and then blames
    // the first one.
    if (titles_.empty()) firstTitleLine_ = lineNumber;
    titles_.push_back(bytes);
    return std::nullopt;
  }

  std::optional<std::string> SetMarker(const std::string& bytes, int lineNumber) {
    if (markerLine_ != 0) return Format("marker is stated twice (first on line %d)", markerLine_);
    if (bytes.size() != kMarkerSize) return "the marker is exactly 7 bytes";
    marker_ = bytes;
    markerLine_ = lineNumber;
    return std::nullopt;
  }

  std::optional<std::string> ParseNote(const std::vector<Token>& tokens, int) {
    if (tokens.size() != 3 || tokens[0].quoted || tokens[1].quoted || tokens[2].quoted) {
      return "a note is a pitch (note name or divisor), a duration and a pause";
    }
    // A plain number is tried first, and a word that fails as one is looked up as a note name.
    auto divisor = ParseNumber(tokens[0].text, 65535);
    if (!divisor) divisor = DivisorOfNoteName(tokens[0].text);
    if (!divisor) {
      return Format(
          "\"%s\" is no pitch: write a note name from %s (C4, F#5, Bb3) or a divisor from 0 to "
          "65535",
          Excerpt(tokens[0].text).c_str(), NoteNameRange().c_str());
    }
    const auto duration = ParseNumber(tokens[1].text, 65535);
    const auto pause = ParseNumber(tokens[2].text, 65535);
    if (!duration || !pause) return "duration and pause are numbers from 0 to 65535";
    if (notes_.size() == kMostNotes) return "a song has at most 65535 notes";
    notes_.push_back({static_cast<std::uint16_t>(*divisor), static_cast<std::uint16_t>(*duration),
                      static_cast<std::uint16_t>(*pause)});
    return std::nullopt;
  }

  // Runs the checks that need the whole source, since fields and titles may come in either order.
  // Header errors are reported before missing notes.
  ParsedSong Finish(int lastLine) {
    const Statement showText = fields_[kShowText];
    const std::uint8_t showTextFlag =
        showText.line != 0 ? showText.value : static_cast<std::uint8_t>(titles_.empty() ? 0 : 1);
    std::uint8_t lineCount = fields_[kLineCount].value;
    if (showTextFlag == 1) {
      // Reached only with a stated show-text 1, because the default is 0 without titles. The line
      // reported is therefore a real one.
      if (titles_.empty()) {
        return Failure(showText.line, "show-text 1 needs from 1 to 255 title lines");
      }
      if (fields_[kLineCount].line != 0 && lineCount != titles_.size()) {
        return Failure(
            fields_[kLineCount].line,
            Format("line-count %d, but there %s %s", lineCount, titles_.size() == 1 ? "is" : "are",
                   Counted(titles_.size(), "title line", "title lines").c_str()));
      }
      // The count comes from the titles, so stating it is optional; AddTitle's limit makes it fit
      // the byte. With any other show-text value, the stated count is kept, or 0 if there is none.
      lineCount = static_cast<std::uint8_t>(titles_.size());
    } else if (!titles_.empty()) {
      return Failure(firstTitleLine_, "title lines are kept only with show-text 1");
    }
    if (notesLine_ == 0) {
      return Failure(lastLine, "the song has no \"notes\" line with its note records behind it");
    }
    if (notes_.empty()) return Failure(notesLine_, "no note records follow \"notes\"");

    // The order of the pushes is the block's layout: 7 marker bytes, 5 one-byte fields and the
    // 2-byte note count make 14, then the titles, each with its end byte, then 6 bytes a note. One
    // title "Hi" and one note give 14 + 3 + 6 = 23 bytes.
    ParsedSong song;
    std::vector<std::uint8_t>& block = song.block;
    block.assign(marker_.begin(), marker_.end());
    block.push_back(showTextFlag);
    block.push_back(lineCount);
    block.push_back(fields_[kKeyAbort].value);
    block.push_back(fields_[kRepeat].value);
    block.push_back(fields_[kRepeatCount].value);
    PutWord(block, static_cast<std::uint16_t>(notes_.size()));
    for (const std::string& title : titles_) {
      block.insert(block.end(), title.begin(), title.end());
      block.push_back(kLineEnd);
    }
    for (const NoteRecord& note : notes_) {
      PutWord(block, note.divisor);
      PutWord(block, note.duration);
      PutWord(block, note.pause);
    }
    return song;
  }

  static ParsedSong Failure(int line, std::string message) {
    return {{}, SourceError{line, std::move(message)}};
  }

  std::array<Statement, kFieldCount> fields_{};
  std::string marker_{kDefaultMarker};
  int markerLine_ = 0;
  std::vector<std::string> titles_;
  int firstTitleLine_ = 0;
  int notesLine_ = 0;
  std::vector<NoteRecord> notes_;
};

}  // namespace

std::optional<std::uint8_t> ReadEscape(std::string_view text, std::size_t& at) {
  // A lone backslash at the end reads as kind '\0', which matches no escape. The bounds tests
  // below likewise turn a cut-off \x4 into a failure.
  const char kind = at + 1 < text.size() ? text[at + 1] : '\0';
  if (kind == '\\' || kind == '"') {
    at += 2;
    return static_cast<std::uint8_t>(kind);
  }
  const int high = at + 2 < text.size() ? HexValue(text[at + 2]) : -1;
  const int low = at + 3 < text.size() ? HexValue(text[at + 3]) : -1;
  if (kind != 'x' || high < 0 || low < 0) return std::nullopt;
  at += 4;
  return static_cast<std::uint8_t>(high * 16 + low);
}

ParsedSong ParseSongSource(std::string_view text) { return Parser().Parse(text); }

std::optional<std::string> CheckBlock(std::span<const std::uint8_t> block) {
  // Must come first, as the fields read below lie within these 14 bytes.
  if (block.size() < kTextAt) return "the block is shorter than its 14 bytes of info fields";
  const SongView song(block);
  if (song.ShowsText()) {
    if (song.LineCount() == 0) return "show-text 1 with a line count of 0";
    std::size_t lineStart = kTextAt;
    for (int line = 1; line <= song.LineCount(); ++line) {
      const std::size_t end = FindLineEnd(song, lineStart);
      // The position found must hold the end byte and also lie inside the block. The 81 bytes in
      // the message are 80 characters and the "$".
      if (song.ByteAt(end) != kLineEnd || end >= block.size()) {
        return Format("text line %d has no \"$\" in its first 81 bytes", line);
      }
      lineStart = end + 1;
    }
  }
  if (song.NoteCount() == 0) return "the note count is 0";
  const std::size_t noteStart = FindNoteStart(song);
  // Two notes ask for 12 bytes. With 11 left the first message is given; with 13, the second
  // reports 1 byte too many.
  const std::size_t wanted = kNoteRecordSize * song.NoteCount();
  const std::size_t there = block.size() - noteStart;
  if (there < wanted) {
    return Counted(there, "byte", "bytes") +
           Format(" of note records where the note count asks for %zu", wanted);
  }
  if (there > wanted) {
    return Counted(there - wanted, "byte follows", "bytes follow") + " the last note record";
  }
  return std::nullopt;
}

// Fields that the parser would work out by itself are left out: the default marker, and the line
// count where titles are shown or the count is 0.
std::string WriteSongSource(std::span<const std::uint8_t> block) {
  const SongView song(block);
  std::string out = "; A tuneplay song: the info fields, the title lines, then the notes.\n";
  const std::string_view marker(reinterpret_cast<const char*>(block.data()), kMarkerSize);
  if (marker != kDefaultMarker) out += "marker " + Quote(marker) + "\n";
  // Stated in every case, because the parser's default yields only 0 or 1 and the byte may hold
  // another value.
  out += Format("show-text %d\n", song.ShowTextFlag());
  if (!song.ShowsText() && song.LineCount() != 0)
    out += Format("line-count %d\n", song.LineCount());
  out += Format("key-abort %d\nrepeat %d\nrepeat-count %d\n", song.KeyAbortFlag(),
                song.RepeatFlag(), song.RepeatCount());
  if (song.ShowsText()) {
    std::size_t lineStart = kTextAt;
    for (int line = 0; line < song.LineCount(); ++line) {
      const std::size_t end = FindLineEnd(song, lineStart);
      // Leaves out the end byte, which the parser adds again for each title.
      const std::string_view bytes(reinterpret_cast<const char*>(block.data()) + lineStart,
                                   end - lineStart);
      out += "title " + Quote(bytes) + "\n";
      lineStart = end + 1;
    }
  }
  out += "notes\n";
  const std::size_t noteStart = FindNoteStart(song);
  for (std::size_t note = 0; note < song.NoteCount(); ++note) {
    const NoteRecord record = song.NoteAt(noteStart + note * kNoteRecordSize);
    // Uses the note name where the divisor has one and the raw number otherwise; ParseNote takes
    // both.
    const auto name = NoteNameOfDivisor(record.divisor);
    out += name ? *name : Format("%u", record.divisor);
    out += Format(" %u %u\n", record.duration, record.pause);
  }
  return out;
}

}  // namespace tuneplay::tool
