/*
 * Reads a song block in place and finds where its parts begin. Title lines vary in length, so the
 * note start is reached by walking them one by one.
 */
#include "core/song_block.h"

#include <algorithm>

namespace tuneplay {

std::uint8_t SongView::ByteAt(std::size_t position) const {
  return position < bytes_.size() ? bytes_[position] : 0;
}

std::uint16_t SongView::WordAt(std::size_t position) const {
  return static_cast<std::uint16_t>(ByteAt(position) | (ByteAt(position + 1) << 8));
}

NoteRecord SongView::NoteAt(std::size_t position) const {
  return {WordAt(position), WordAt(position + 2), WordAt(position + 4)};
}

std::size_t FindLineEnd(const SongView& song, std::size_t lineStart) {
  // In a long enough block, a line at 14 without its "$" is searched up to 95, so 94 is returned
  // and the next line begins at 95. A start at or past the block's end is returned itself.
  const std::size_t searchEnd = std::min(lineStart + kLineSearchSize, song.Size());
  for (std::size_t position = lineStart; position < searchEnd; ++position) {
    if (song.ByteAt(position) == kLineEnd) return position;
  }
  // No "$": the next line starts where the search stopped.
  return std::max(searchEnd, lineStart + 1) - 1;
}

std::size_t FindNoteStart(const SongView& song) {
  if (!song.ShowsText()) return kTextAt;
  std::size_t lineStart = kTextAt;
  for (int line = 0; line < song.LineCount(); ++line) {
    lineStart = FindLineEnd(song, lineStart) + 1;
  }
  return lineStart;
}

std::size_t PlayableNoteCount(const SongView& song, std::size_t noteStart) {
  // Without the test, a note start past the end would make the unsigned subtraction wrap to a huge
  // count.
  const std::size_t bytesBehind = song.Size() > noteStart ? song.Size() - noteStart : 0;
  return std::min<std::size_t>(song.NoteCount(), bytesBehind / kNoteRecordSize);
}

}  // namespace tuneplay
