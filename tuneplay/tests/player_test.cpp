/*
 * Runs the player over song blocks built in memory and checks its effects on the machine around
 * it. Some tests use a fake platform that logs each call as text, so that the exact order of port,
 * delay, keyboard and screen calls can be compared. The others play on a virtual machine, where
 * port writes carry a time and text lands in screen cells, to check timing and layout. In both, a
 * note makes five port writes: mode byte, low divisor byte, high divisor byte, speaker on, speaker
 * off.
 */
#include "core/player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/fake_player_platform.h"
#include "tests/song_fixture.h"
#include "vm/virtual_machine.h"

namespace tuneplay {
namespace {

using testing::BlockFields;
using testing::BuildBlock;
using ::testing::ElementsAre;
using testing::FakePlayerPlatform;

// The fake fills both platform parameters of RunPlayer, so all calls land in one log and their
// order across the two can be checked.
std::uint8_t Play(const std::vector<std::uint8_t>& bytes, FakePlayerPlatform& fake) {
  return RunPlayer(SongView(bytes), fake, fake);
}

// The divisor 0x1234 goes out low byte first. The keyboard is polled after the speaker is off and
// before the pause of 7.
TEST(Player, OneNoteWritesThePortsInOrder) {
  FakePlayerPlatform fake;
  const auto bytes = BuildBlock({.keyAbort = 1, .notes = {{0x1234, 22, 7}}});
  EXPECT_EQ(Play(bytes, fake), 0);
  EXPECT_THAT(fake.calls,
              ElementsAre("out 43 B6", "out 42 34", "out 42 12", "in 61", "out 61 33", "delay 22",
                          "in 61", "out 61 30", "status", "delay 7", "exit 0"));
}

// Port 61h is read before each write, and only its two low bits change: FCh | 3 = FFh for on, FFh
// with those bits cleared = FCh for off.
TEST(Player, SpeakerBitsLeaveTheOtherBitsAlone) {
  FakePlayerPlatform fake;
  fake.systemControl = 0xFC;
  const auto bytes = BuildBlock({.notes = {{100, 1, 1}}});
  Play(bytes, fake);
  EXPECT_THAT(fake.calls, ElementsAre("out 43 B6", "out 42 64", "out 42 00", "in 61", "out 61 FF",
                                      "delay 1", "in 61", "out 61 FC", "delay 1", "exit 0"));
}

// For the cursor key the exit code 0 is the same as that of a song played to its end; only the
// call list, which lacks the second tone, tells the two apart.
TEST(Player, AWaitingKeyEndsAfterTheToneWithItsCode) {
  struct Case {
    std::uint8_t key;
    const char* exit;
  };
  // Esc, a, Enter, and a cursor key, which reads as 0.
  for (const Case c :
       {Case{27, "exit 27"}, Case{97, "exit 97"}, Case{13, "exit 13"}, Case{0, "exit 0"}}) {
    FakePlayerPlatform fake;
    fake.keys = {c.key, 'z'};
    const auto bytes = BuildBlock({.keyAbort = 1, .notes = {{1140, 66, 1}, {2280, 22, 1}}});
    EXPECT_EQ(Play(bytes, fake), c.key);
    // The first tone in full, the speaker off, then the key; no pause.
    EXPECT_THAT(fake.calls,
                ElementsAre("out 43 B6", "out 42 74", "out 42 04", "in 61", "out 61 33", "delay 66",
                            "in 61", "out 61 30", "status", "read", c.exit));
    // Just one key is taken; the z stays in the queue.
    EXPECT_EQ(fake.keys.size(), 1u);
  }
}

TEST(Player, KeysAreIgnoredWithKeyAbortZero) {
  FakePlayerPlatform fake;
  fake.keys = {'a'};
  const auto bytes = BuildBlock({.keyAbort = 0, .notes = {{1140, 66, 1}, {2280, 22, 1}}});
  EXPECT_EQ(Play(bytes, fake), 0);
  EXPECT_EQ(fake.Tones(), 2);
  // The keyboard is not even polled, so the waiting key stays unread.
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "status"), 0);
  EXPECT_EQ(fake.calls.back(), "exit 0");
}

// The whole 25 by 80 screen is blanked before the cursor moves to row 8, and the empty line still
// gets its own text call. All of this comes before the first port write.
TEST(Player, ShowsTheTitleOnAClearedScreenAtRow8) {
  FakePlayerPlatform fake;
  const auto bytes =
      BuildBlock({.showText = 1, .lines = {"one", "", "three"}, .notes = {{100, 1, 1}}});
  Play(bytes, fake);
  EXPECT_THAT(std::vector(fake.calls.begin(), fake.calls.begin() + 6),
              ElementsAre("blank 07 0 0 24 79", "cursor 0 8 0", "text one", "text ", "text three",
                          "out 43 B6"));
}

TEST(Player, LeavesTheScreenAloneWithShowTextNotOne) {
  for (const std::uint8_t flag : {0, 2}) {
    FakePlayerPlatform fake;
    auto bytes = BuildBlock({.showText = flag, .lineCount = 1, .notes = {{0x0102, 3, 4}}});
    Play(bytes, fake);
    // Being the first call in the log, the mode byte proves that no screen call came before it.
    EXPECT_EQ(fake.calls.front(), "out 43 B6") << int{flag};
    EXPECT_EQ(fake.calls[1], "out 42 02");
    EXPECT_EQ(fake.calls[2], "out 42 01");
  }
}

TEST(Player, DurationZeroSwitchesTheSpeakerOnAndStraightOff) {
  VirtualMachine machine;
  const auto bytes = BuildBlock({.notes = {{1000, 10, 3}, {2000, 0, 5}}});
  EXPECT_EQ(PlayOnVirtualMachine(SongView(bytes), machine), 0);
  const auto& writes = machine.PortWrites();
  // Five writes a note: indexes 3 and 4 switch the first note on and off, 8 and 9 the second.
  ASSERT_EQ(writes.size(), 10u);
  // The second note's on and off writes fall on the same virtual moment.
  EXPECT_EQ(writes[8].value & 3, 3);
  EXPECT_EQ(writes[9].value & 3, 0);
  EXPECT_EQ(writes[8].timeNs, writes[9].timeNs);
  EXPECT_GT(writes[9].timeNs, writes[4].timeNs);
}

TEST(Player, OnTheVirtualMachineTheBoxStandsOnRows8To10) {
  VirtualMachine machine;
  // Fills every cell with a character and attribute that the player does not leave behind, so a
  // cell it failed to clear shows up.
  for (auto& row : machine.ScreenCells()) row.fill({'#', 0x1F});
  const auto bytes =
      BuildBlock({.showText = 1, .lines = testing::TitleBoxLines(), .notes = {{1140, 66, 1}}});
  PlayOnVirtualMachine(SongView(bytes), machine);
  const auto& screen = machine.ScreenCells();
  const auto lines = testing::TitleBoxLines();
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const bool inBox = row >= 8 && row <= 10;
      const std::uint8_t expected = inBox ? static_cast<std::uint8_t>(lines[row - 8][column]) : ' ';
      ASSERT_EQ(screen[row][column], (VirtualMachine::Cell{expected, 0x07}))
          << row << "," << column;
    }
  }
  // The box lines hold no line breaks: each fills all 80 columns and wraps by itself, so three
  // lines from row 8 leave the cursor on row 11.
  EXPECT_EQ(machine.Cursor().row, 11);
  EXPECT_EQ(machine.Cursor().column, 0);
}

// Nothing is added between lines, so 40 + 40 characters fill row 8 exactly and the cursor wraps to
// the start of row 9.
TEST(Player, FortyCharacterLinesShareARow) {
  VirtualMachine machine;
  const auto bytes = BuildBlock({.showText = 1,
                                 .lines = {std::string(40, 'a'), std::string(40, 'b')},
                                 .notes = {{100, 0, 0}}});
  PlayOnVirtualMachine(SongView(bytes), machine);
  EXPECT_EQ(machine.ScreenCells()[8][39].character, 'a');
  EXPECT_EQ(machine.ScreenCells()[8][40].character, 'b');
  EXPECT_EQ(machine.Cursor().row, 9);
  EXPECT_EQ(machine.Cursor().column, 0);
  EXPECT_EQ(machine.StandardOutput(), std::string(40, 'a') + std::string(40, 'b'));
}

// The console acts on CR, LF, BS, BEL and TAB; a box written with line
// breaks stands on as many rows, and LF on the last row scrolls.
TEST(Player, TitleControlBytesMoveTheCursorAsTheConsoleDoes) {
  VirtualMachine machine;
  const auto bytes = BuildBlock({.showText = 1,
                                 .lines = {"\xC9\xBB\r\n\xBA\xBA\r\n\xC8\xBC", "\r\n\tx\by\a",
                                           std::string(17, '\n') + "\r\x0c"},
                                 .notes = {{100, 0, 0}}});
  // The box ends on row 10, and the second line's CR LF leads to row 11. From there 17 line feeds
  // would reach row 28, which is 4 past row 24, so all rows move up by 4 and the y of row 11 is
  // found on row 7.
  PlayOnVirtualMachine(SongView(bytes), machine);
  const auto& screen = machine.ScreenCells();
  // Seventeen line feeds from row 11 go four rows past the bottom: the rows
  // the box was written on (8 to 10) are now 4 to 6.
  EXPECT_EQ(screen[4][0].character, 0xC9);
  EXPECT_EQ(screen[4][1].character, 0xBB);
  EXPECT_EQ(screen[5][0].character, 0xBA);
  EXPECT_EQ(screen[6][1].character, 0xBC);
  EXPECT_EQ(screen[6][2].character, ' ');
  // The tab wrote spaces to column 8; the backspace put y over x.
  EXPECT_EQ(screen[7][7].character, ' ');
  EXPECT_EQ(screen[7][8].character, 'y');
  EXPECT_EQ(machine.Bells(), 1);
  // A form feed is not acted on: it is drawn as a character and moves the cursor one column on.
  EXPECT_EQ(screen[24][0].character, 0x0C);
  EXPECT_EQ(machine.Cursor().row, 24);
  EXPECT_EQ(machine.Cursor().column, 1);
}

TEST(Player, NoteDataBeyond64KbPlaysInOrder) {
  BlockFields fields{.repeatFlag = 1, .repeatCount = 2};
  // 12000 notes of 6 bytes are 72000 bytes, more than a 16-bit offset can reach. Each divisor is
  // the note's position plus 1, so a wrapped offset would show as a wrong divisor. The zero
  // durations and pauses keep the virtual playing time short.
  for (int i = 0; i < 12000; ++i) fields.notes.push_back({static_cast<std::uint16_t>(i + 1), 0, 0});
  const auto bytes = BuildBlock(fields);
  VirtualMachine machine;
  PlayOnVirtualMachine(SongView(bytes), machine);
  const auto& writes = machine.PortWrites();
  ASSERT_EQ(writes.size(), 2u * 12000 * 5);
  for (std::size_t note = 0; note < 24000; ++note) {
    const std::size_t first = note * 5;
    const int divisor = writes[first + 1].value | (writes[first + 2].value << 8);
    // The repeat count of 2 means two passes in all: note 12000 starts the second one with divisor
    // 1 again.
    ASSERT_EQ(divisor, static_cast<int>(note % 12000 + 1)) << note;
  }
}

// The key is there from time 0, yet the first tone must still sound in full before it ends the
// song.
TEST(Player, TheFirstToneSoundsThroughTheCalibration) {
  VirtualMachine machine;
  machine.ScriptKey(0, 'a');
  const auto bytes = BuildBlock({.keyAbort = 1, .notes = {{1140, 66, 1}, {2280, 22, 1}}});
  EXPECT_EQ(PlayOnVirtualMachine(SongView(bytes), machine), 'a');
  EXPECT_TRUE(machine.Terminated());
  EXPECT_EQ(machine.ExitCode(), 'a');
  const auto& writes = machine.PortWrites();
  // One note's worth of writes: the second note never starts.
  ASSERT_EQ(writes.size(), 5u);
  const double toneMs = static_cast<double>(writes[4].timeNs - writes[3].timeNs) / 1e6;
  // 66 units plus one to two ticks of calibration.
  EXPECT_GT(toneMs, 66 * 0.99 + 54.9);
  EXPECT_LT(toneMs, 66 * 1.0 + 2 * 54.93 + 0.2);
}

}  // namespace
}  // namespace tuneplay
