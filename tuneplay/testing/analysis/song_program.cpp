/*
 * Finds the song block at the end of a file by trying each place where the marker stands.
 * ReadSongProgram loads the whole file and scans it forwards; ParseBlock accepts a place only if
 * the block's own counts use up exactly the bytes that remain. The caller's song is written only
 * on success.
 */
#include "testing/analysis/song_program.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tuneplay::sound::analysis {

namespace {

// Parses a block that begins at `at`; true when it ends exactly at the end.
bool ParseBlock(const std::vector<std::uint8_t>& bytes, std::size_t at, SongProgram& song) {
  const std::size_t size = bytes.size();
  // The fixed fields take 14 bytes, the last read being b[13].
  if (at + 14 > size) {
    return false;
  }
  const std::uint8_t* b = bytes.data() + at;
  SongProgram parsed;
  parsed.showText = b[7] == 1;
  parsed.keyAbort = b[9] != 0;
  // A zero b[10] means one play whatever b[11] holds; otherwise b[11] is the count, with 0
  // standing for 256.
  parsed.plays = b[10] == 0 ? 1 : (b[11] == 0 ? 256 : b[11]);
  const std::size_t noteCount = b[12] | (b[13] << 8);
  std::size_t pos = at + 14;
  if (parsed.showText) {
    for (int line = 0; line < b[8]; ++line) {
      std::size_t n = 0;
      // A line may have 80 characters before its '$'; an 81st rejects the block.
      while (n < 81 && pos + n < size && bytes[pos + n] != '$') {
        ++n;
      }
      if (n == 81 || pos + n >= size) {
        return false;
      }
      pos += n + 1;
    }
  }
  // This equality also keeps the record reads below inside the file.
  if (pos + 6 * noteCount != size) {
    return false;
  }
  for (std::size_t i = 0; i < noteCount; ++i) {
    const std::uint8_t* r = bytes.data() + pos + 6 * i;
    parsed.notes.push_back({static_cast<std::uint16_t>(r[0] | (r[1] << 8)),
                            static_cast<std::uint16_t>(r[2] | (r[3] << 8)),
                            static_cast<std::uint16_t>(r[4] | (r[5] << 8))});
  }
  song = std::move(parsed);
  return true;
}

}  // namespace

bool ReadSongProgram(const std::string& path, SongProgram& song, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  static const char kMarker[] = "TUNEHD*";
  for (std::size_t at = 0; at + 7 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, kMarker, 7) == 0 && ParseBlock(bytes, at, song)) {
      return true;
    }
  }
  error = path + ": no song block that ends with the file";
  return false;
}

}  // namespace tuneplay::sound::analysis
