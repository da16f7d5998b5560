/*
 * Feeds MIDI files built byte by byte to ReadMidiFile and checks the notes, times and faults it
 * returns. Well-formed files go through Read, which expects no error, and NotesOf, which reduces
 * the notes to values that compare in one step. Broken files go to ReadMidiFile directly, and
 * there the offset of the fault matters as much as its message. For defects that are tolerated, a
 * lenient file is compared with a strict one that means the same. Times given to the track builder
 * are ticks since the event before, while the notes that come back are in seconds from the start.
 */
#include "tool/midi_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/midi_fixtures.h"

namespace tuneplay::tool {
namespace {

using ::testing::HasSubstr;
using tuneplay::testing::Chunk;
using tuneplay::testing::MidiFile;
using tuneplay::testing::MidiTrack;
using tuneplay::testing::PutBigEndian;

constexpr std::uint16_t kTicks = 100;  // a quarter note: 0.5 s at the default tempo

// The message after << is evaluated only when the expectation fails, so song.error is dereferenced
// only when it holds something. It has to be EXPECT and not ASSERT, as ASSERT returns without a
// value and does not compile in a function that returns one.
MidiSong Read(const std::vector<std::uint8_t>& bytes) {
  MidiSong song = ReadMidiFile(bytes);
  EXPECT_FALSE(song.error) << song.error->offset << ": " << song.error->message;
  return song;
}

// Compares start and end exactly, with no tolerance, so it suits times that a double holds
// exactly, such as 0.25 or 1.5. Channels and tracks count from 1: status byte 90h is channel 1.
struct Played {
  double start, end;
  int key, channel, track;
  bool operator==(const Played&) const = default;
};

std::vector<Played> NotesOf(const MidiSong& song) {
  std::vector<Played> notes;
  for (const MidiNote& n : song.notes) notes.push_back({n.start, n.end, n.key, n.channel, n.track});
  return notes;
}

TEST(MidiFile, TimesFollowTheDefaultTempoAndTheName) {
  MidiTrack track;
  track.Name(0, "Tune").On(0, 3, 60).Off(kTicks, 3, 60).On(kTicks, 3, 62).Off(2 * kTicks, 3, 62);
  const MidiSong song = Read(MidiFile(0, kTicks, {track.End(kTicks)}));
  EXPECT_EQ(song.name, "Tune");
  EXPECT_EQ(NotesOf(song), (std::vector<Played>{{0, 0.5, 60, 3, 1}, {1.0, 2.0, 62, 3, 1}}));
  EXPECT_DOUBLE_EQ(song.length, 2.5);
}

TEST(MidiFile, OverlappingNotesOfOnePitchEachKeepTheirLength) {
  // Struck twice before the first release: the first release ends the first.
  MidiTrack track;
  // Ending the latest note first instead would give 0.5 to 1.0 s and 0 to 1.5 s: the same onsets
  // and total, but both lengths wrong.
  track.On(0, 1, 69).On(kTicks, 1, 69).Off(kTicks, 1, 69).Off(kTicks, 1, 69);
  EXPECT_EQ(NotesOf(Read(MidiFile(0, kTicks, {track.End()}))),
            (std::vector<Played>{{0, 1.0, 69, 1, 1}, {0.5, 1.5, 69, 1, 1}}));
}

TEST(MidiFile, NotesStillSoundingEndWithTheirTrackAndStrayOffsAreIgnored) {
  MidiTrack track;
  // Key 60 sounds on two channels at once, and the release on channel 2 must not end the note on
  // channel 1. That one is never released and lasts until the end of the track at tick 200, which
  // is 1.0 s.
  track.Off(0, 1, 50).On(0, 1, 60).On(0, 2, 60).Off(kTicks, 2, 60);
  EXPECT_EQ(NotesOf(Read(MidiFile(0, kTicks, {track.End(kTicks)}))),
            (std::vector<Played>{{0, 0.5, 60, 2, 1}, {0, 1.0, 60, 1, 1}}));
}

TEST(MidiFile, MetaSysExOtherMessagesAndOtherChunksAreSkipped) {
  MidiTrack plain;
  plain.On(0, 1, 60).Off(kTicks, 1, 60).On(0, 1, 64).Off(kTicks, 1, 64);
  MidiTrack busy;
  busy.Program(0, 1, 5)
      .SysEx(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Meta(0, 0x01, {'h', 'i'})
      .On(0, 1, 60)
      .SysEx(kTicks / 2, 0xF7, {0x01, 0x02})
      .Meta(0, 0x7F, std::vector<std::uint8_t>(300, 0x42))
      .Off(kTicks / 2, 1, 60)
      .On(0, 1, 64)
      .Off(kTicks, 1, 64);
  auto file = MidiFile(0, kTicks, {busy.End()});
  // A chunk of an unknown kind before the track.
  const auto extra = Chunk("XFIH", {1, 2, 3});
  // 14 bytes is the whole header chunk: 8 of kind and length, then 6 of content. The unknown chunk
  // thus stands where the first track is expected.
  file.insert(file.begin() + 14, extra.begin(), extra.end());
  EXPECT_EQ(NotesOf(Read(file)), NotesOf(Read(MidiFile(0, kTicks, {plain.End()}))));
}

TEST(MidiFile, ATempoChangeInAnyTrackMovesLaterNotesOfEveryTrack) {
  MidiTrack first;
  first.On(0, 1, 60).Off(2 * kTicks, 1, 60);
  MidiTrack second;
  // The tempo changes at tick 100 in the second track, while the first track's note runs from tick
  // 0 to 200: 0.5 s before the change and 1 s after it. Converting each track's ticks on its own
  // would end that note at 1.0 s.
  second.Tempo(kTicks, 1000000).On(kTicks, 2, 48).Off(kTicks, 2, 48);
  const MidiSong song = Read(MidiFile(1, kTicks, {first.End(), second.End()}));
  // 0.5 s at 500,000 µs a quarter, then 1 s a quarter.
  EXPECT_EQ(NotesOf(song), (std::vector<Played>{{0, 1.5, 60, 1, 1}, {1.5, 2.5, 48, 2, 2}}));
  EXPECT_DOUBLE_EQ(song.length, 2.5);
}

TEST(MidiFile, SmpteDivisionsCountFramesAndIgnoreTheTempo) {
  struct Case {
    int frames, ticksPerFrame;
    double secondsPerTick;
  };
  // 29 stands for 30000/1001 frames a second, not for 29, so 100 ticks a frame make 1001/3000000 s
  // a tick. The others are plain products: 24 * 10 = 240 ticks a second.
  for (const Case& c : {Case{24, 10, 1.0 / 240}, Case{25, 40, 1.0 / 1000},
                        Case{29, 100, 1001.0 / 3000000}, Case{30, 2, 1.0 / 60}}) {
    MidiTrack track;
    track.Tempo(0, 123456).On(0, 1, 60).Off(60, 1, 60);
    const MidiSong song =
        Read(MidiFile(0, testing::SmpteDivision(c.frames, c.ticksPerFrame), {track.End(60)}));
    ASSERT_EQ(song.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(song.notes[0].end, 60 * c.secondsPerTick) << c.frames;
    EXPECT_DOUBLE_EQ(song.length, 120 * c.secondsPerTick) << c.frames;
  }
}

// Writes the three fields without checking them, so that faulty headers can be made. They lie at
// bytes 8, 10 and 12 of the file, and the first track chunk follows at 14, with its length at 18
// and its data from 22. The offsets expected below rest on this.
std::vector<std::uint8_t> Header(int format, int tracks, int division) {
  std::vector<std::uint8_t> body;
  PutBigEndian(body, static_cast<std::uint32_t>(format), 2);
  PutBigEndian(body, static_cast<std::uint32_t>(tracks), 2);
  PutBigEndian(body, static_cast<std::uint32_t>(division), 2);
  return Chunk("MThd", body);
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MidiFile, EveryFaultNamesItsByte) {
  const auto good = MidiFile(0, kTicks, {MidiTrack().On(0, 1, 60).Off(kTicks, 1, 60).End()});
  // The track body: 00 90 3C 64, 64 80 3C 40, 00 FF 2F 00 (12 bytes from 22).
  const auto track = [](std::vector<std::uint8_t> body) { return Chunk("MTrk", body); };
  // The whole file has 34 bytes. Without the last 5, 7 of the 12 track bytes are left, and the
  // fault is put at the length field, byte 18, not at the end of the file. The other copy gets the
  // largest length four bytes can hold, which would wrap around if it were added to a 32-bit
  // position.
  auto cut = good;
  cut.resize(good.size() - 5);
  auto huge = good;
  huge[18] = huge[19] = huge[20] = huge[21] = 0xFF;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::size_t offset;
    const char* message;
  };
  // An offset names the byte where the faulty item begins, or the end of the data where something
  // is lacking. With one track of 4 bytes under a header that names two, the file ends at 26, and
  // that is the offset. A number that runs over four bytes is reported at its first byte, 22. A
  // wrong tempo event is reported at its FFh byte, 23, and not at its data. The length 8F FF FF 7F
  // carries 7 bits a byte and comes to 33554431.
  const std::vector<Case> cases = {
      {"empty", {}, 0, "does not begin with \"MThd\""},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, 0, "does not begin with \"MThd\""},
      {"header cut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, 8, "the header is cut short"},
      {"short header", Join(Chunk("MThd", {0, 0, 0, 1}), {}), 4, "a header of 4 bytes"},
      {"format 2", Header(2, 1, 96), 8, "format 2"},
      {"format 7", Header(7, 1, 96), 8, "format 7 does not exist"},
      {"no track", Header(1, 0, 96), 10, "names no track"},
      {"format 0, 2 tracks", Header(0, 2, 96), 10, "format 0 holds one track"},
      {"division 0", Header(0, 1, 0), 12, "0 ticks a quarter note"},
      {"23 frames", Header(0, 1, testing::SmpteDivision(23, 4)), 12, "23 SMPTE frames"},
      {"tracks missing", Join(Header(1, 2, 96), track({0, 0xFF, 0x2F, 0})), 26,
       "names 2 tracks, but the file holds 1"},
      {"truncated chunk", cut, 18, "the chunk says 12 bytes, but only 7 follow"},
      {"huge chunk length", huge, 18, "the chunk says 4294967295 bytes"},
      {"chunk header cut", Join(Header(0, 1, 96), {'M', 'T', 'r'}), 14,
       "4 bytes of data run past the end of a chunk header (3 are left)"},
      {"event cut at the chunk's end", Join(Header(0, 1, 96), track({0, 0x90, 60, 100, 10})), 27,
       "track 1 is cut short"},
      {"event cut", Join(Header(0, 1, 96), track({0, 0x90, 60})), 25, "track 1 is cut short"},
      {"huge meta", Join(Header(0, 1, 96), track({0, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 0})), 29,
       "33554431 bytes of data run past the end of track 1 (1 are left)"},
      {"long number", Join(Header(0, 1, 96), track({0x81, 0x81, 0x81, 0x81, 0x01})), 22,
       "runs over four bytes"},
      {"data without status", Join(Header(0, 1, 96), track({0, 60, 100})), 23,
       "a data byte (3Ch) with no status byte"},
      {"data after a meta event with no status before it",
       Join(Header(0, 1, 96), track({0, 0xFF, 0x01, 0, 0, 62, 100})), 27,
       "a data byte (3Eh) with no status byte"},
      {"data after a SysEx event with no status before it",
       Join(Header(0, 1, 96), track({0, 0xF0, 1, 0xF7, 0, 62, 100})), 27,
       "a data byte (3Eh) with no status byte"},
      {"status as data", Join(Header(0, 1, 96), track({0, 0x90, 60, 0x90})), 25,
       "status byte 90h where a data byte of 90h belongs"},
      {"system message", Join(Header(0, 1, 96), track({0, 0xF8})), 23, "F8h has no place"},
      {"tempo of 2 bytes", Join(Header(0, 1, 96), track({0, 0xFF, 0x51, 2, 1, 2})), 23,
       "a tempo event of 2 bytes"},
      {"tempo 0", Join(Header(0, 1, 96), track({0, 0xFF, 0x51, 3, 0, 0, 0})), 23, "tempo of 0"},
  };
  for (const Case& c : cases) {
    const MidiSong song = ReadMidiFile(c.file);
    // Has to stop the test here, because the lines after it dereference the error.
    ASSERT_TRUE(song.error) << c.what;
    EXPECT_EQ(song.error->offset, c.offset) << c.what << ": " << song.error->message;
    EXPECT_THAT(song.error->message, HasSubstr(c.message)) << c.what;
    EXPECT_TRUE(song.notes.empty()) << c.what;
  }
}

// Two defects of real files that other readers take: each lenient file
// reads as the strict one beside it.
TEST(MidiFile, ReadsTheCommonDefectsOfRealFilesAsOtherReadersDo) {
  const auto track = [](std::vector<std::uint8_t> body) { return Chunk("MTrk", body); };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> lenient;
    std::vector<std::uint8_t> strict;
  };
  // The strict files spell out what the lenient ones leave to the reader: an end-of-track event
  // where the data simply stops, and a status byte where the last channel message's is to be used
  // again. A meta or SysEx event in between must not clear that status. A key with velocity 0 is a
  // release, so in the two-track case 81h 40h, which is 192 ticks, followed by 50 and 0 ends the
  // note after two quarters.
  const std::vector<Case> cases = {
      {"a track that ends with its chunk",
       Join(Header(0, 1, 96), track({0, 0x90, 60, 100, 96, 0x80, 60, 0})),
       Join(Header(0, 1, 96), track({0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}))},
      {"a note still sounding when its track ends with its chunk",
       Join(Header(0, 1, 96), track({0, 0x90, 60, 100, 48, 0x90, 64, 100})),
       Join(Header(0, 1, 96), track({0, 0x90, 60, 100, 48, 0x90, 64, 100, 0, 0xFF, 0x2F, 0}))},
      {"the last of two tracks ends with its chunk",
       Join(Join(Header(1, 2, 96), track({0, 0xFF, 0x2F, 0})),
            track({0, 0x91, 50, 9, 0x81, 0x40, 50, 0})),
       Join(Join(Header(1, 2, 96), track({0, 0xFF, 0x2F, 0})),
            track({0, 0x91, 50, 9, 0x81, 0x40, 50, 0, 0, 0xFF, 0x2F, 0}))},
      {"an empty track chunk", Join(Header(0, 1, 96), track({})),
       Join(Header(0, 1, 96), track({0, 0xFF, 0x2F, 0}))},
      {"running status after a meta event",
       Join(Header(0, 1, 96),
            track({0, 0x90, 60, 100, 0, 0xFF, 0x01, 1, 'x', 96, 60, 0, 0, 0xFF, 0x2F, 0})),
       Join(Header(0, 1, 96), track({0, 0x90, 60, 100, 96, 0x90, 60, 0, 0, 0xFF, 0x2F, 0}))},
      {"running status after SysEx events",
       Join(Header(0, 1, 96),
            track({0,    0x92, 60,   100, 0,  0xF0, 2, 0x7E, 0xF7, 48, 64,   100,  0,
                   0xF7, 1,    0x01, 48,  60, 0,    0, 64,   0,    0,  0xFF, 0x2F, 0})),
       Join(Header(0, 1, 96), track({0,  0x92, 60, 100,  48, 0x92, 64, 100,  48,   0x92,
                                     60, 0,    0,  0x92, 64, 0,    0,  0xFF, 0x2F, 0}))},
      {"running status after a tempo change",
       Join(Header(0, 1, 96),
            track({0,    0xC0, 5,    0,    0x80, 60, 0,  0, 0x90, 62,   100,  0, 0xFF,
                   0x51, 3,    0x0F, 0x42, 0x40, 96, 62, 0, 0,    0xFF, 0x2F, 0})),
       Join(Header(0, 1, 96), track({0, 0x90, 62, 100, 0, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 96, 0x80,
                                     62, 0, 0, 0xFF, 0x2F, 0}))},
  };
  for (const Case& c : cases) {
    const MidiSong lenient = Read(c.lenient);
    const MidiSong strict = Read(c.strict);
    EXPECT_EQ(NotesOf(lenient), NotesOf(strict)) << c.what;
    EXPECT_DOUBLE_EQ(lenient.length, strict.length) << c.what;
  }
  // The notes themselves, for two of them: a lenient read that drops or
  // moves notes fails here even where both reads agreed.
  EXPECT_EQ(NotesOf(Read(cases[1].lenient)),
            (std::vector<Played>{{0, 0.25, 60, 1, 1}, {0.25, 0.25, 64, 1, 1}}));
  // Cases are picked by position, so a case added ahead of these shifts the indexes. Status 92h is
  // channel 3, and each 48 of 96 ticks is 0.25 s.
  EXPECT_EQ(NotesOf(Read(cases[5].lenient)),
            (std::vector<Played>{{0, 0.5, 60, 3, 1}, {0.25, 0.5, 64, 3, 1}}));
}

TEST(MidiFile, EveryCutOfAGoodFileIsRefusedAndNeverReadPastItsEnd) {
  const auto good = testing::TempoChangeFile();
  for (std::size_t size = 0; size < good.size(); ++size) {
    // Each cut gets a vector of its own, so that a read past its end leaves the buffer and a
    // memory checker can see it; a view into the whole file would hide it. A track may end without
    // its end event, but only where its chunk ends, so cuts inside the last track are refused as
    // well.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + size);
    const MidiSong song = ReadMidiFile(cut);
    ASSERT_TRUE(song.error) << size;
    EXPECT_LE(song.error->offset, size);
  }
  EXPECT_FALSE(ReadMidiFile(good).error);
}

TEST(MidiFile, TheSizeIsBounded) {
  EXPECT_FALSE(MidiFileSizeProblem(kMostMidiFileBytes));
  EXPECT_THAT(MidiFileSizeProblem(kMostMidiFileBytes + 1).value_or(""),
              HasSubstr("4194305 bytes is too large for a MIDI file; at most 4194304 are read"));
  std::vector<std::uint8_t> big = testing::ScaleFile();
  // Begins as a valid scale and is one byte over the limit, so it is the size that gets it
  // refused. The fault concerns the file as a whole and is put at byte 0.
  big.resize(kMostMidiFileBytes + 1);
  const MidiSong song = ReadMidiFile(big);
  ASSERT_TRUE(song.error);
  EXPECT_EQ(song.error->offset, 0u);
  EXPECT_THAT(song.error->message, HasSubstr("too large"));
}

}  // namespace
}  // namespace tuneplay::tool
