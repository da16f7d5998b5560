/*
 * Checks how a song block is taken apart: where text lines end, where the note records begin and
 * how many whole records can be played. Each test builds its bytes from fields and reads them
 * through a SongView, so the vector has to outlive the view. The note start found from the text is
 * what the note count and the record reads work from.
 */
#include "core/song_block.h"

#include <gtest/gtest.h>

#include "tests/song_fixture.h"

namespace tuneplay {
namespace {

using testing::BlockFields;
using testing::BuildBlock;

TEST(SongBlock, ThreeFullLinesPutTheNotesAt257) {
  const auto bytes =
      BuildBlock({.showText = 1, .lines = testing::TitleBoxLines(), .notes = {{1140, 66, 1}}});
  const SongView song(bytes);
  EXPECT_EQ(FindNoteStart(song), 257u);
  const NoteRecord first = song.NoteAt(257);
  EXPECT_EQ(first.divisor, 1140);
  EXPECT_EQ(first.duration, 66);
  EXPECT_EQ(first.pause, 1);
}

TEST(SongBlock, AShortLineEndsAtItsDollar) {
  const auto bytes =
      BuildBlock({.showText = 1, .lines = {"0123456789", "ab"}, .notes = {{100, 1, 1}}});
  const SongView song(bytes);
  // A line's end is the place of its "$", and the next line starts one byte later. Ten characters
  // from 14 put the first "$" at 24, "ab" starts at 25 with its "$" at 27, and the notes follow at
  // 28.
  EXPECT_EQ(FindLineEnd(song, kTextAt), kTextAt + 10);
  EXPECT_EQ(FindLineEnd(song, kTextAt + 11), kTextAt + 13);
  EXPECT_EQ(FindNoteStart(song), kTextAt + 14);
}

TEST(SongBlock, ShowTextOtherThanOneReadsNotesAt14WhateverTheLineCount) {
  for (const std::uint8_t flag : {0, 2, 0xFF}) {
    // The count says 3 but no text is there, so a reader that trusted it would take note bytes for
    // text.
    const auto bytes = BuildBlock({.showText = flag, .lineCount = 3, .notes = {{508, 22, 1}}});
    const SongView song(bytes);
    EXPECT_EQ(FindNoteStart(song), kTextAt) << int{flag};
    EXPECT_EQ(song.NoteAt(kTextAt).divisor, 508);
  }
}

TEST(SongBlock, NoteDataBeyond64KbIsAllThere) {
  BlockFields fields{.showText = 1, .lines = {"x"}};
  for (int i = 0; i < 12000; ++i) {
    // 12000 records of 6 bytes are 72000 bytes, more than a 16-bit offset can reach. Each divisor
    // is its record's number, so a wrapped offset would show as a wrong divisor.
    fields.notes.push_back({static_cast<std::uint16_t>(i + 1), 0, 0});
  }
  const auto bytes = BuildBlock(fields);
  const SongView song(bytes);
  const std::size_t start = FindNoteStart(song);
  ASSERT_GT(bytes.size() - start, 65536u);
  EXPECT_EQ(PlayableNoteCount(song, start), 12000u);
  EXPECT_EQ(song.NoteAt(start + 11999 * kNoteRecordSize).divisor, 12000);
}

TEST(SongBlock, FieldsAreLittleEndianAndTheEndReadsAsZero) {
  const auto bytes = BuildBlock(
      {.showText = 1, .keyAbort = 2, .repeatFlag = 3, .repeatCount = 4, .noteCount = 0x01DE});
  const SongView song(bytes);
  EXPECT_EQ(song.NoteCount(), 0x01DE);
  EXPECT_EQ(song.KeyAbortFlag(), 2);
  EXPECT_EQ(song.RepeatFlag(), 3);
  EXPECT_EQ(song.RepeatCount(), 4);
  EXPECT_EQ(song.ByteAt(bytes.size()), 0);
  // The last byte is the low half of this word, and the high half, past the end, reads as 0.
  EXPECT_EQ(song.WordAt(bytes.size() - 1), bytes.back());
}

TEST(SongBlock, ALineWithoutDollarEndsAfterItsFirst81Bytes) {
  BlockFields fields{.showText = 1, .lineCount = 2, .lines = {std::string(100, 'x'), "y"}};
  const auto bytes = BuildBlock(fields);
  const SongView song(bytes);
  // The 81st byte counts as the end though it is an "x". The next line therefore starts at offset
  // 81 and runs to the "$" at offset 100.
  EXPECT_EQ(FindLineEnd(song, kTextAt), kTextAt + 80);
  // The second line begins inside the first one's 100 bytes and ends at its "$".
  EXPECT_EQ(FindNoteStart(song), kTextAt + 101);
}

TEST(SongBlock, PlayableNotesAreCutToTheWholeRecordsThere) {
  auto bytes = BuildBlock({.noteCount = 10, .notes = {{1, 1, 1}, {2, 2, 2}}});
  // Two records and 3 stray bytes are 15 bytes, which hold 2 whole records, not the 10 stated. A
  // start past the end must give 0, not a wrapped unsigned difference.
  bytes.resize(bytes.size() + 3);
  const SongView song(bytes);
  EXPECT_EQ(PlayableNoteCount(song, kTextAt), 2u);
  EXPECT_EQ(PlayableNoteCount(song, bytes.size() + 5), 0u);
}

}  // namespace
}  // namespace tuneplay
