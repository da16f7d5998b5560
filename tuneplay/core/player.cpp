/*
 * Plays a song block through the platform's ports and the delay, and works out how long such a run
 * waits. RunPlayer finds the note start and the playable count once, then every play walks the
 * records again from that start. PlayCount and DelayUnitsOfRun restate its repeat and wait rules
 * as arithmetic, so the two sides must change together.
 */
#include "core/player.h"

#include <algorithm>

#include "core/delay.h"
#include "core/pc_ports.h"

namespace tuneplay {
namespace {

constexpr std::uint8_t kTitleRow = 8;

void ShowTitle(const SongView& song, PlayerPlatform& platform) {
  platform.BlankWindow(kLightGreyOnBlack, 0, 0, 24, 79);
  platform.SetCursorPosition(0, kTitleRow, 0);
  std::size_t lineStart = kTextAt;
  for (int line = 0; line < song.LineCount(); ++line) {
    // The string runs at most to the end of the block, never beyond it.
    const std::size_t from = std::min(lineStart, song.Size());
    platform.DisplayString(song.Bytes().subspan(from));
    lineStart = FindLineEnd(song, lineStart) + 1;
  }
}

void SetSpeaker(PlayerPlatform& platform, bool on) {
  // The port's other bits are written back as they were read.
  const std::uint8_t control = platform.InPort(kSystemControlPort);
  platform.OutPort(kSystemControlPort, on ? control | kSpeakerBits
                                          : control & static_cast<std::uint8_t>(~kSpeakerBits));
}

}  // namespace

std::uint8_t RunPlayer(const SongView& song, PlayerPlatform& platform, MillisecondDelay& delay) {
  std::uint8_t repeatCounter = song.RepeatCount();
  if (song.ShowsText()) ShowTitle(song, platform);
  const std::size_t noteStart = FindNoteStart(song);
  const std::size_t notesPerPlay = PlayableNoteCount(song, noteStart);

  for (;;) {
    std::size_t notePointer = noteStart;
    for (std::size_t notesLeft = notesPerPlay; notesLeft != 0; --notesLeft) {
      const NoteRecord note = song.NoteAt(notePointer);
      platform.OutPort(kPitCommandPort, kPitSquareWaveMode);
      // The low byte has to go first: divisor 1140 (0x0474) is sent as 0x74, then 0x04.
      platform.OutPort(kPitChannel2Port, static_cast<std::uint8_t>(note.divisor & 0xFF));
      platform.OutPort(kPitChannel2Port, static_cast<std::uint8_t>(note.divisor >> 8));
      SetSpeaker(platform, true);
      delay.DelayMs(note.duration);
      SetSpeaker(platform, false);
      // The tone is already off here, so an abort leaves the speaker silent. A key pressed during
      // a pause is not seen until the next tone has ended.
      if (song.KeyAbortFlag() != 0 && platform.InputStatus() == kKeyWaiting) {
        const std::uint8_t key = platform.ReadCharNoEcho();
        platform.Terminate(key);
        return key;
      }
      delay.DelayMs(note.pause);
      notePointer += kNoteRecordSize;
    }
    if (song.RepeatFlag() == 0) break;
    // The 8-bit counter drops before the test: 1 ends after one play, while 0 wraps to 255 and
    // gives 256 plays.
    if (--repeatCounter == 0) break;
  }
  platform.Terminate(0);
  return 0;
}

int PlayCount(const SongView& song) {
  if (song.RepeatFlag() == 0) return 1;
  return song.RepeatCount() == 0 ? 256 : song.RepeatCount();
}

std::uint64_t DelayUnitsOfRun(const SongView& song) {
  const std::size_t noteStart = FindNoteStart(song);
  const std::size_t notes = PlayableNoteCount(song, noteStart);
  std::uint64_t units = 0;
  for (std::size_t note = 0; note < notes; ++note) {
    const NoteRecord record = song.NoteAt(noteStart + note * kNoteRecordSize);
    // DelayMs caps its waits at the same limit, so a duration of 5000 counts as 1000.
    units += std::min(record.duration, Delay::kLongestWait);
    units += std::min(record.pause, Delay::kLongestWait);
  }
  // This needs 64 bits: 65,535 records of 2,000 units, played 256 times, make 33,553,920,000.
  return units * static_cast<std::uint64_t>(PlayCount(song));
}

}  // namespace tuneplay
