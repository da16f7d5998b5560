// Every figure of the song that ships, read from the built bin/tuneplay.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/song_block.h"
#include "core/tick_vector.h"
#include "host/file_bytes.h"
#include "tests/song_fixture.h"
#include "tool/pitch.h"
#include "tool/song_program.h"
#include "tool/song_source.h"
#include "vm/virtual_machine.h"

namespace tuneplay {
namespace {

class ShippedSong : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    ASSERT_TRUE(ReadFileBytes(SHIPPED_PROGRAM, kMostSongProgramBytes, file_, whyNot)) << whyNot;
    const auto program = tool::SplitSongProgram(file_);
    ASSERT_TRUE(program);
    // block_ is a view that owns nothing, so the file's bytes are kept in the member file_ and
    // must not be changed or resized while a test runs.
    block_ = program->block;
  }

  std::vector<NoteRecord> Notes() const {
    const SongView song(block_);
    std::vector<NoteRecord> notes;
    // The records start after 14 bytes of fields and 3 * 81 bytes of text, at 257. The bound stops
    // before a record that is cut short.
    for (std::size_t at = 257; at + kNoteRecordSize <= block_.size(); at += kNoteRecordSize) {
      notes.push_back(song.NoteAt(at));
    }
    return notes;
  }

  std::vector<std::uint8_t> file_;
  std::span<const std::uint8_t> block_;
};

TEST_F(ShippedSong, InfoFields) {
  const SongView song(block_);
  EXPECT_EQ(std::string(block_.begin(), block_.begin() + 7), "TUNEHD*");
  EXPECT_EQ(song.ShowTextFlag(), 1);
  EXPECT_EQ(song.LineCount(), 3);
  EXPECT_EQ(song.KeyAbortFlag(), 1);
  EXPECT_EQ(song.RepeatFlag(), 0);
  EXPECT_EQ(song.RepeatCount(), 0);
  EXPECT_EQ(song.NoteCount(), 0x01DE);
  EXPECT_FALSE(tool::CheckBlock(block_));
}

TEST_F(ShippedSong, TitleLinesByteForByte) {
  std::string text;
  for (const std::string& line : testing::TitleBoxLines()) text += line + "$";
  // Three lines of 80 characters and a "$" each make 243 bytes, which fill 14 up to 257.
  ASSERT_EQ(text.size(), 243u);
  EXPECT_EQ(std::string(block_.begin() + 14, block_.begin() + 257), text);
  EXPECT_EQ(FindNoteStart(SongView(block_)), 257u);
}

TEST_F(ShippedSong, NoteRecords) {
  EXPECT_EQ(block_.size(), 257u + 6 * 478);
  const std::vector<NoteRecord> notes = Notes();
  ASSERT_EQ(notes.size(), 478u);

  // Both containers are sorted, so the last divisor is the largest, which is the lowest pitch. The
  // counts of durations, 450 + 22 + 6, add up to the 478 notes.
  std::set<int> divisors;
  std::map<int, int> durations;
  for (const NoteRecord& note : notes) {
    divisors.insert(note.divisor);
    ++durations[note.duration];
    EXPECT_EQ(note.pause, 1);
    EXPECT_TRUE(tool::NoteNameOfDivisor(note.divisor)) << note.divisor << " is not tempered";
  }
  EXPECT_EQ(divisors.size(), 25u);
  EXPECT_EQ(*divisors.rbegin(), 4561);  // C4
  EXPECT_EQ(*divisors.begin(), 508);    // D7
  EXPECT_EQ(durations, (std::map<int, int>{{22, 450}, {44, 22}, {66, 6}}));

  EXPECT_EQ(notes[0].divisor, 1140);
  EXPECT_EQ(notes[0].duration, 66);
  EXPECT_EQ(notes[1].divisor, 2280);
  EXPECT_EQ(notes[1].duration, 22);
  EXPECT_EQ(notes[1].pause, 1);
}

TEST_F(ShippedSong, OnePlayLastsAbout11Point7Seconds) {
  // Durations give 450 * 22 + 22 * 44 + 6 * 66 = 11264 units and the pauses 478 more, 11742 in
  // all. A unit is a 55th of a timer tick.
  long units = 0;
  for (const NoteRecord& note : Notes()) units += note.duration + note.pause;
  const double seconds = static_cast<double>(units) * kTickPeriodNs / 55 / 1e9;
  EXPECT_NEAR(seconds, 11.7, 0.05);
}

TEST_F(ShippedSong, PlaysToItsEndOnTheVirtualPc) {
  VirtualMachine machine;
  EXPECT_EQ(PlayOnVirtualMachine(SongView(block_), machine), 0);
  EXPECT_EQ(machine.PortWrites().size(), 478u * 5);
  // Calibration (two ticks from the start: 19,973 units of 110 passes of
  // 50 ns), then 11,742 units of the calibrated 19,974 passes (998.70 us).
  EXPECT_EQ(machine.NowNs(), 19973 * 5'500 + 11742 * 19974 * 50LL);
  const auto& screen = machine.ScreenCells();
  EXPECT_EQ(screen[9][32].character, 'H');
  EXPECT_EQ(machine.Cursor().row, 11);
}

TEST_F(ShippedSong, SurvivesTheRoundTripThroughSource) {
  const tool::ParsedSong parsed = tool::ParseSongSource(tool::WriteSongSource(block_));
  ASSERT_FALSE(parsed.error);
  // With both ends given, std::equal compares the lengths too, so a block that came back shorter
  // or longer fails.
  EXPECT_TRUE(std::equal(parsed.block.begin(), parsed.block.end(), block_.begin(), block_.end()));
}

}  // namespace
}  // namespace tuneplay
