#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The song block that travels behind the player in its own image: info fields,
// then the title lines, then the note records, all unsigned little-endian.
namespace tuneplay {

inline constexpr std::size_t kMarkerSize = 7;
inline constexpr std::size_t kShowTextFlagAt = 7;
inline constexpr std::size_t kLineCountAt = 8;
inline constexpr std::size_t kKeyAbortFlagAt = 9;
inline constexpr std::size_t kRepeatFlagAt = 10;
inline constexpr std::size_t kRepeatCountAt = 11;
inline constexpr std::size_t kNoteCountAt = 12;
inline constexpr std::size_t kTextAt = 14;
inline constexpr std::size_t kNoteRecordSize = 6;
// Where the "$" of a text line must lie at the latest: 80 characters, then it.
inline constexpr std::size_t kLineSearchSize = 81;
inline constexpr std::uint8_t kLineEnd = '$';
// The largest block within the limits: 255 title lines of 80 characters and
// their "$", and 65,535 note records.
inline constexpr std::size_t kLargestSongBlock =
    kTextAt + 255 * kLineSearchSize + 65535 * kNoteRecordSize;

struct NoteRecord {
  std::uint16_t divisor;
  std::uint16_t duration;
  std::uint16_t pause;
};

// The block as read in place. Every read stays inside the bytes given: a byte
// past the end reads as 0, so a block cut short can never make a reader stray
// outside the image.
class SongView {
 public:
  explicit SongView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t ByteAt(std::size_t position) const;
  std::uint16_t WordAt(std::size_t position) const;

  std::uint8_t ShowTextFlag() const { return ByteAt(kShowTextFlagAt); }
  std::uint8_t LineCount() const { return ByteAt(kLineCountAt); }
  std::uint8_t KeyAbortFlag() const { return ByteAt(kKeyAbortFlagAt); }
  std::uint8_t RepeatFlag() const { return ByteAt(kRepeatFlagAt); }
  std::uint8_t RepeatCount() const { return ByteAt(kRepeatCountAt); }
  std::uint16_t NoteCount() const { return WordAt(kNoteCountAt); }
  bool ShowsText() const { return ShowTextFlag() == 1; }

  // The record that begins at this position.
  NoteRecord NoteAt(std::size_t position) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Where the text line that begins at lineStart ends: the position of its "$",
// looked for in the line's first 81 bytes. Without one there (a block outside
// the limits), the line is taken to end after those 81 bytes, clipped to the
// end of the block; the next line begins right after the returned position.
std::size_t FindLineEnd(const SongView& song, std::size_t lineStart);

// Where the note records begin: behind the "$" of the last text line when the
// show-text flag is exactly 1, else directly behind the note count.
std::size_t FindNoteStart(const SongView& song);

// How many records one play runs through: the note count, cut to the whole
// records that the block really holds behind the note start.
std::size_t PlayableNoteCount(const SongView& song, std::size_t noteStart);

}  // namespace tuneplay
