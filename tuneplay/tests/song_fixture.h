#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/song_block.h"

namespace tuneplay::testing {

// The fields of a block to build for a test; the note count is the number of
// notes unless stated, and every line gets its "$".
struct BlockFields {
  std::uint8_t showText = 0;
  std::optional<std::uint8_t> lineCount;
  std::uint8_t keyAbort = 0;
  std::uint8_t repeatFlag = 0;
  std::uint8_t repeatCount = 0;
  std::optional<std::uint16_t> noteCount;
  std::vector<std::string> lines;
  std::vector<NoteRecord> notes;
};

inline void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline std::vector<std::uint8_t> BuildBlock(const BlockFields& fields) {
  std::vector<std::uint8_t> bytes{'T', 'U', 'N', 'E', 'H', 'D', '*'};
  bytes.push_back(fields.showText);
  bytes.push_back(fields.lineCount.value_or(static_cast<std::uint8_t>(fields.lines.size())));
  bytes.push_back(fields.keyAbort);
  bytes.push_back(fields.repeatFlag);
  bytes.push_back(fields.repeatCount);
  PutWord(bytes, fields.noteCount.value_or(static_cast<std::uint16_t>(fields.notes.size())));
  for (const std::string& line : fields.lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('$');
  }
  for (const NoteRecord& note : fields.notes) {
    PutWord(bytes, note.divisor);
    PutWord(bytes, note.duration);
    PutWord(bytes, note.pause);
  }
  return bytes;
}

// The three 80-character lines of the shipped title box, in code page 437.
inline std::vector<std::string> TitleBoxLines() {
  const std::string left(30, ' ');
  const std::string right(31, ' ');
  return {left + "\xC9" + std::string(17, '\xCD') + "\xBB" + right,
          left + "\xBA" + " Happy New Year! " + "\xBA" + right,
          left + "\xC8" + std::string(4, '\xCD') + "<CANTORIX>" + std::string(3, '\xCD') + "\xBC" +
              right};
}

}  // namespace tuneplay::testing
