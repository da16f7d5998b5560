/*
 * Runs the import from MIDI bytes to the finished song block and compares what would be played
 * with what the file asks for. Import reads the file, turns it into song source text, parses that
 * text and takes the note records back out of the block, so a fault in any of these stages shows.
 * Expected records come mostly from Legato, which works on the same unit grid. Other tests call
 * ImportMidiSong alone, to look at its report, its errors or the comments in the source. Titles
 * are read from the block by TitlesOf, as code page 437 bytes.
 */
#include "tool/midi_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "core/song_block.h"
#include "tests/midi_fixtures.h"
#include "tests/song_fixture.h"
#include "tool/pitch.h"
#include "tool/song_source.h"

namespace tuneplay::tool {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using tuneplay::testing::kScaleKeys;
using tuneplay::testing::kTicksPerQuarter;
using tuneplay::testing::MidiFile;
using tuneplay::testing::MidiTrack;
using tuneplay::testing::UnitsAt;

std::uint16_t D(int key) { return *DivisorOfKey(key); }

struct Imported {
  std::vector<NoteRecord> records;
  std::uint64_t units = 0;
  // Kept beside the records because a SongView only looks into the bytes it is given: TitlesOf and
  // the flag checks make new views of this block.
  std::vector<std::uint8_t> block;
  std::string source;
  double length = 0;  // the MIDI file's
};

Imported Import(const std::vector<std::uint8_t>& file, const ImportOptions& options = {}) {
  const MidiSong song = ReadMidiFile(file);
  EXPECT_FALSE(song.error) << song.error->offset << ": " << song.error->message;
  const ImportedSong imported = ImportMidiSong(song, "songs/fixture.mid", options);
  EXPECT_EQ(imported.error, "");
  const ParsedSong parsed = ParseSongSource(imported.source);
  EXPECT_FALSE(parsed.error) << parsed.error->line << ": " << parsed.error->message;
  Imported out{.block = parsed.block, .source = imported.source, .length = song.length};
  const SongView view(out.block);
  // The records do not begin at a fixed place, since the title text before them varies in length.
  // From there on they have one size and can be reached by index.
  const std::size_t start = FindNoteStart(view);
  for (std::size_t i = 0; i < view.NoteCount(); ++i) {
    out.records.push_back(view.NoteAt(start + i * kNoteRecordSize));
    out.units += out.records.back().duration + out.records.back().pause;
  }
  return out;
}

// Notes one after another: each sounds to one unit before the next onset.
std::vector<NoteRecord> Legato(const std::vector<int>& keys, const std::vector<double>& onsets) {
  std::vector<NoteRecord> records;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The onsets need one entry more than the keys, the last being the end of the song. A length
    // is the difference of two rounded positions, not a rounded length: 0.5 s falls on unit 501
    // and 1 s on unit 1001, so two equal notes of 0.5 s get 501 and 500 units. Rounding each
    // length by itself would drift.
    const auto length = static_cast<std::uint16_t>(UnitsAt(onsets[i + 1]) - UnitsAt(onsets[i]));
    records.push_back({D(keys[i]), static_cast<std::uint16_t>(length - 1), 1});
  }
  return records;
}

const std::vector<int> kScale(kScaleKeys.begin(), kScaleKeys.end());
const std::vector<double> kScaleOnsets = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};

// Fits songs whose first note begins at 0 and that are imported whole and at their own tempo.
// Records count from the first note, while the file's length counts from its start.
void ExpectLengthKept(const Imported& imported) {
  EXPECT_LE(std::abs(static_cast<double>(imported.units) * kDelayUnitSeconds - imported.length),
            kDelayUnitSeconds);
}

TEST(MidiImport, AScaleAt120BeatsAMinute) {
  const Imported scale = Import(testing::ScaleFile());
  EXPECT_THAT(scale.records, ElementsAreArray(Legato(kScale, kScaleOnsets)));
  EXPECT_EQ(scale.units, UnitsAt(4.0));
  ExpectLengthKept(scale);
}

TEST(MidiImport, ATempoChangeInTheMiddle) {
  const Imported imported = Import(testing::TempoChangeFile());
  const std::vector<double> onsets(testing::kTempoChangeTimes.begin(),
                                   testing::kTempoChangeTimes.end());
  EXPECT_THAT(imported.records, ElementsAreArray(Legato(kScale, onsets)));
  ExpectLengthKept(imported);
}

TEST(MidiImport, RunningStatusWithNoteOnsOfVelocityZero) {
  const auto running = testing::ScaleFile(true);
  // Makes sure the fixture really leaves out status bytes; otherwise this test would repeat the
  // plain scale without anyone noticing.
  EXPECT_LT(running.size(), testing::ScaleFile(false).size());
  const Imported imported = Import(running);
  EXPECT_THAT(imported.records, ElementsAreArray(Legato(kScale, kScaleOnsets)));
  ExpectLengthKept(imported);
}

TEST(MidiImport, AChordOfThreeNotes) {
  // C4 E4 G4 for two quarter notes (1 s), struck and released together: G4
  // is the melody for half of it, then C4 and E4 in turn.
  MidiTrack track;
  track.On(0, 1, 60).On(0, 1, 64).On(0, 1, 67);
  track.Off(2 * kTicksPerQuarter, 1, 64).Off(0, 1, 60).Off(0, 1, 67);
  const Imported imported = Import(MidiFile(0, kTicksPerQuarter, {track.End()}));
  // A second is 1001 units here. Half of it holds 21 arpeggio notes of 23 units, 483 in all, and
  // the melody takes the other 518, written as 517 and 1.
  std::vector<NoteRecord> expected = {{D(67), 517, 1}};
  for (int i = 0; i < 21; ++i) expected.push_back({D(i % 2 == 0 ? 60 : 64), 22, 1});
  EXPECT_THAT(imported.records, ElementsAreArray(expected));
  ExpectLengthKept(imported);
  EXPECT_THAT(imported.source, HasSubstr("G4 517 1 ; 0.000 s: G4 over C4 E4\nC4 22 1\nE4 22 1\n"));
}

TEST(MidiImport, ARestAndTheSilenceAtTheEnd) {
  MidiTrack track;
  track.On(0, 1, 60).Off(kTicksPerQuarter, 1, 60);
  track.On(kTicksPerQuarter, 1, 62).Off(kTicksPerQuarter, 1, 62);
  const Imported imported = Import(MidiFile(0, kTicksPerQuarter, {track.End(kTicksPerQuarter)}));
  const auto u = [](double seconds) { return static_cast<std::uint16_t>(UnitsAt(seconds)); };
  // The rest goes into the pause of the note before it, on top of the one unit that parts any two
  // notes. C4 sounds for 500 units, and its pause is 1 + 1001 - 501 = 501. The silence at the end
  // hangs on D4 in the same way.
  EXPECT_THAT(imported.records, ElementsAreArray(std::vector<NoteRecord>{
                                    {D(60), static_cast<std::uint16_t>(u(0.5) - 1),
                                     static_cast<std::uint16_t>(1 + u(1.0) - u(0.5))},
                                    {D(62), static_cast<std::uint16_t>(u(1.5) - u(1.0) - 1),
                                     static_cast<std::uint16_t>(1 + u(2.0) - u(1.5))}}));
  EXPECT_EQ(imported.units, UnitsAt(2.0));
  ExpectLengthKept(imported);
}

// Track 1: E5 then G5 on channel 1; track 2: C3 held under both on channel 2,
// and a drum on channel 10 every eighth note.
std::vector<std::uint8_t> TwoTrackFile() {
  MidiTrack melody;
  melody.Name(0, "Two tracks").On(0, 1, 76).Off(kTicksPerQuarter, 1, 76);
  melody.On(0, 1, 79).Off(kTicksPerQuarter, 1, 79);
  MidiTrack lower;
  lower.On(0, 2, 48);
  // The drum events carry the track's clock: four of 240 ticks reach tick 960, where C3 is
  // released with a delta of 0. That is just as long as the two melody notes last.
  for (int i = 0; i < 4; ++i) lower.On(0, 10, 36).Off(kTicksPerQuarter / 2, 10, 36);
  lower.Off(0, 2, 48);
  return MidiFile(1, kTicksPerQuarter, {melody.End(), lower.End()});
}

TEST(MidiImport, FormatOneWithTwoTracksAndTheDrumsLeftOut) {
  // The first track is the melody, each note held for half its length; C3
  // follows as one tone, an octave up to last 3 cycles of an arpeggio note.
  const Imported both = Import(TwoTrackFile());
  // The two steps have 501 and 500 units. The melody gets 250 in both, and the odd unit goes to
  // the tone after it.
  EXPECT_THAT(both.records,
              ElementsAreArray(std::vector<NoteRecord>{
                  {D(76), 249, 1}, {D(60), 250, 1}, {D(79), 249, 1}, {D(60), 249, 1}}));
  ExpectLengthKept(both);

  ImportOptions secondTrack;
  // Choosing the track does not bring in the drum that is also on it. C3 is now the melody and
  // keeps its own pitch, with no octave added.
  secondTrack.tracks = {2};
  EXPECT_THAT(Import(TwoTrackFile(), secondTrack).records,
              ElementsAreArray(Legato({48}, {0, 1.0})));
  ImportOptions drums;
  // Drums are left out only by default: naming channel 10 imports them as notes of their key.
  drums.channels = {10};
  EXPECT_THAT(Import(TwoTrackFile(), drums).records,
              ElementsAreArray(Legato({36, 36, 36, 36}, {0, 0.25, 0.5, 0.75, 1.0})));
}

TEST(MidiImport, SmpteTime) {
  // 25 frames of 40 ticks: a tick is 1 ms, whatever the tempo says.
  MidiTrack track;
  track.Tempo(0, 250000);
  for (const int key : kScale) track.On(0, 1, key).Off(500, 1, key);
  const Imported imported = Import(MidiFile(0, testing::SmpteDivision(25, 40), {track.End()}));
  EXPECT_THAT(imported.records, ElementsAreArray(Legato(kScale, kScaleOnsets)));
  ExpectLengthKept(imported);
}

TEST(MidiImport, TransposeAndTempoFactor) {
  ImportOptions options;
  options.transpose = -5;
  // A factor of 2 plays twice as fast, so the expected onsets are halved before they are put on
  // the grid.
  options.tempoFactor = 2;
  std::vector<int> keys;
  std::vector<double> onsets;
  for (const int key : kScale) keys.push_back(key - 5);
  for (const double onset : kScaleOnsets) onsets.push_back(onset / 2);
  EXPECT_THAT(Import(testing::ScaleFile(), options).records,
              ElementsAreArray(Legato(keys, onsets)));
}

std::string Utf8(const std::string& cp437Bytes) {
  std::string out;
  // Where char is signed, the frame's bytes from 80h up are negative; the cast gives back the code
  // page value.
  for (const char c : cp437Bytes) cp437::AppendUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}

TEST(MidiImport, TheTitleBoxIsTheShippedSongsShape) {
  const auto shipped = testing::TitleBoxLines();
  const auto box = TitleBox({"Happy New Year!"});
  ASSERT_EQ(box.size(), 3u);
  EXPECT_EQ(box[0], Utf8(shipped[0]));
  EXPECT_EQ(box[1], Utf8(shipped[1]));
  EXPECT_EQ(box[2].substr(0, 30), std::string(30, ' '));
  const auto lines = TitleBox({"a", "three"});
  ASSERT_EQ(lines.size(), 4u);
  // Lines fill 80 columns. The box is as wide as its longest title, a space and a border on each
  // side: 5 + 4 = 9. The 71 columns left cannot be halved, so 35 go to the left and 36 to the
  // right. The shorter title is centred in the same width.
  EXPECT_EQ(lines[1], std::string(35, ' ') + "║   a   ║" + std::string(36, ' '));
  EXPECT_EQ(lines[2], std::string(35, ' ') + "║ three ║" + std::string(36, ' '));
}

// The title lines of an imported song, as code page 437 bytes.
std::vector<std::string> TitlesOf(const Imported& imported) {
  const SongView view(imported.block);
  std::vector<std::string> lines;
  // Without text the block has no title lines to walk through, so this has to come before the
  // loop.
  if (!view.ShowsText()) return lines;
  std::size_t start = kTextAt;
  for (int i = 0; i < view.LineCount(); ++i) {
    const std::size_t end = FindLineEnd(view, start);
    lines.emplace_back(imported.block.begin() + static_cast<std::ptrdiff_t>(start),
                       imported.block.begin() + static_cast<std::ptrdiff_t>(end));
    // The end found is the byte that closes the line, and the next line begins after it.
    start = end + 1;
  }
  return lines;
}

TEST(MidiImport, TheTitleIsTheSongsNameElseTheFilesOrTheOnesGiven) {
  const auto scale = TitlesOf(Import(testing::ScaleFile()));
  ASSERT_EQ(scale.size(), 3u);
  EXPECT_EQ(scale[1], std::string(35, ' ') + "\xBA Scale \xBA" + std::string(36, ' '));
  for (const auto& line : scale) EXPECT_EQ(line.size(), 80u);

  MidiTrack nameless;
  nameless.On(0, 1, 60).Off(10, 1, 60);
  const auto file = TitlesOf(Import(MidiFile(0, 96, {nameless.End()})));
  EXPECT_THAT(file[1], HasSubstr("\xBA fixture \xBA"));

  MidiTrack odd;
  // The file's own name is cleaned up to fit a title. The spaces around it go, E9h is read as
  // Latin-1 and becomes 82h, the dollar sign is dropped, the control byte 01h turns into a space,
  // and A4h, which has no counterpart in code page 437, becomes a question mark.
  odd.Name(0, std::string("  Caf\xE9 $5\x01 \xA4  ")).On(0, 1, 60).Off(10, 1, 60);
  const auto latin1 = TitlesOf(Import(MidiFile(0, 96, {odd.End()})));
  EXPECT_THAT(latin1[1], HasSubstr("\xBA Caf\x82 5  ? \xBA"));

  ImportOptions given;
  // Given titles replace the song's name. The quotation marks have to survive being written into
  // the source text and parsed again.
  given.titles = {"Auld Lang Syne", "a \"traditional\" tune"};
  const auto two = TitlesOf(Import(testing::ScaleFile(), given));
  ASSERT_EQ(two.size(), 4u);
  EXPECT_THAT(two[1], HasSubstr("\xBA    Auld Lang Syne    \xBA"));
  EXPECT_THAT(two[2], HasSubstr("\xBA a \"traditional\" tune \xBA"));
}

TEST(MidiImport, TheTitleIsAKaraokeTitleAndNeverAPlaceholder) {
  struct Case {
    std::string name;
    std::string karaoke;  // a text event, empty for none
    const char* title;
  };
  // A text event that starts with @T holds the title and beats the track's name; one with @K does
  // not. Names like Track 1 say nothing about the song, so the file's name is used. C3h A9h is
  // valid UTF-8 and is read as one letter, where a lone E9h is taken as Latin-1.
  for (const Case& c : {Case{"Song name", "@TKaraoke title", "\xBA Karaoke title \xBA"},
                        Case{"Track 1", "", "\xBA fixture \xBA"},
                        Case{"untitled", "@KMIDI KARAOKE FILE", "\xBA fixture \xBA"},
                        Case{"Caf\xC3\xA9 in UTF-8", "", "\xBA Caf\x82 in UTF-8 \xBA"}}) {
    MidiTrack track;
    track.Name(0, c.name);
    if (!c.karaoke.empty()) track.Meta(0, 0x01, {c.karaoke.begin(), c.karaoke.end()});
    track.On(0, 1, 60).Off(kTicksPerQuarter, 1, 60);
    const auto titles = TitlesOf(Import(MidiFile(0, kTicksPerQuarter, {track.End()})));
    ASSERT_EQ(titles.size(), 3u) << c.name;
    EXPECT_THAT(titles[1], HasSubstr(c.title)) << c.name;
  }
  // A later track's name is a part's: an unnamed first track leaves the
  // title to the file's name.
  MidiTrack conductor;
  conductor.Tempo(0, 500000);
  MidiTrack part;
  part.Name(0, "Melody:").On(0, 1, 60).Off(kTicksPerQuarter, 1, 60);
  const auto titles =
      TitlesOf(Import(MidiFile(1, kTicksPerQuarter, {conductor.End(), part.End()})));
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_THAT(titles[1], HasSubstr("\xBA fixture \xBA"));
}

// A format 1 file: a piano track of chords above a lower track, both named.
std::vector<std::uint8_t> PianoAndTune(const char* pianoName, const char* tuneName) {
  MidiTrack piano;
  piano.Name(0, pianoName);
  MidiTrack tune;
  tune.Name(0, tuneName);
  for (int i = 0; i < 4; ++i) {
    piano.On(0, 1, 76).On(0, 1, 79).Off(kTicksPerQuarter, 1, 76).Off(0, 1, 79);
    tune.On(0, 2, 60 + 2 * i).Off(kTicksPerQuarter, 2, 60 + 2 * i);
  }
  return MidiFile(1, kTicksPerQuarter, {piano.End(), tune.End()});
}

TEST(MidiImport, TheMelodyIsTheTrackNamedSoOrTheOneAskedFor) {
  struct Case {
    const char* piano;
    const char* tune;
    MelodyRequest request;
    int melodyKey;  // the first step's melody
    const char* says;
  };
  // The piano lies higher but strikes two notes at a time; the tune is a single line below it. A
  // telling name is enough for the lower track to win. With the same name on both, the score
  // decides for the piano, whose melody is the top of its chord, 79. A request overrides the name
  // in the first track's favour as well.
  const std::vector<Case> cases = {
      {"Piano", "Vocal", {}, 60, "the melody: track 2, channel 2 (Vocal), named as the melody"},
      {"Song",
       "Song",
       {},
       79,
       "the melody: track 1, channel 1, the voice most like a melody: mostly one note at a "
       "time, high, heard through the song"},
      {"Piano", "Vocal", {.track = 1}, 79, "the melody: track 1, channel 1 (Piano), as asked"},
      {"Piano", "Vocal", {.channel = 2}, 60, "the melody: track 2, channel 2 (Vocal), as asked"},
  };
  for (const Case& c : cases) {
    ImportOptions options;
    options.melody = c.request;
    const MidiSong song = ReadMidiFile(PianoAndTune(c.piano, c.tune));
    const ImportedSong imported = ImportMidiSong(song, "x.mid", options);
    ASSERT_EQ(imported.error, "") << c.says;
    ASSERT_GE(imported.report.size(), 2u);
    EXPECT_THAT(imported.report[1], HasSubstr(c.says));
    EXPECT_THAT(imported.source, HasSubstr("; 0.000 s: " + *NoteNameOfDivisor(D(c.melodyKey))))
        << c.says;
  }
  ImportOptions none;
  // No voice is on channel 9. The import fails and does not fall back on the voice it would have
  // picked itself.
  none.melody.channel = 9;
  EXPECT_EQ(ImportMidiSong(ReadMidiFile(PianoAndTune("a", "b")), "x.mid", none).error,
            "no notes on the melody track or channel asked for");
}

TEST(MidiImport, TheReportSaysWhenNoNoteLeavesRoomForAnArpeggio) {
  ImportOptions options;
  options.arpeggioUnits = 250;
  options.tempoFactor = 1.5;  // notes of 333 units: half of one holds no 250-unit note
  const ImportedSong imported =
      ImportMidiSong(ReadMidiFile(PianoAndTune("Piano", "Vocal")), "x.mid", options);
  EXPECT_THAT(imported.report,
              ::testing::Contains(
                  "no chord is heard as an arpeggio: no note leaves room for one of 250 units"));
}

TEST(MidiImport, StartAndEndTakeAPartOfTheFile) {
  ImportOptions options;
  // E4 sounds from 1.0 to 1.5 s and is cut at its front, which leaves 0.25 s. B4 begins exactly at
  // 3.0 s, the end, and is left out. Times then count from the cut, so F4 at 1.5 s moves to 0.25
  // s.
  options.startSeconds = 1.25;
  options.endSeconds = 3.0;
  // The scale's notes from E4 (cut to begin at 1.25 s) to A4.
  EXPECT_THAT(Import(testing::ScaleFile(), options).records,
              ElementsAreArray(Legato({64, 65, 67, 69}, {0, 0.25, 0.75, 1.25, 1.75})));
}

TEST(MidiImport, TheInfoFieldsAreTheOptions) {
  ImportOptions options;
  options.showText = 0;
  options.keyAbort = 0;
  options.repeat = 1;
  options.repeatCount = 3;
  const Imported imported = Import(testing::ScaleFile(), options);
  const SongView view(imported.block);
  EXPECT_EQ(view.ShowTextFlag(), 0);
  EXPECT_EQ(view.KeyAbortFlag(), 0);
  EXPECT_EQ(view.RepeatFlag(), 1);
  EXPECT_EQ(view.RepeatCount(), 3);
  // With the text switched off the title is not in the block at all; it is not merely hidden by
  // the flag.
  EXPECT_TRUE(TitlesOf(imported).empty());
  const Imported plain = Import(testing::ScaleFile());
  const SongView defaults(plain.block);
  EXPECT_EQ(defaults.ShowTextFlag(), 1);
  EXPECT_EQ(defaults.KeyAbortFlag(), 1);
  EXPECT_EQ(defaults.RepeatFlag(), 0);
}

TEST(MidiImport, WhatCannotBeImported) {
  const MidiSong song = ReadMidiFile(TwoTrackFile());
  struct Case {
    ImportOptions options;
    const char* error;
  };
  // A title shares its 80-column line with a border and a space on each side, so 76 characters fit
  // and 77 do not. A dollar sign in a title given by the user is an error, while one in the file's
  // own name is quietly dropped.
  ImportOptions silent, tooWide, dollar;
  silent.channels = {5};
  tooWide.titles = {std::string(77, 'x')};
  dollar.titles = {"5 $"};
  for (const Case& c : {Case{silent, "no notes to import on the chosen channels and tracks"},
                        Case{tooWide, "has 77 characters; at most 76 fit in the box"},
                        Case{dollar, "the title: a title line cannot hold \"$\""}}) {
    const ImportedSong imported = ImportMidiSong(song, "x.mid", c.options);
    EXPECT_THAT(imported.error, HasSubstr(c.error));
    EXPECT_EQ(imported.source, "");
  }
}

TEST(MidiImport, ASongAsFilesInTheWildAreMade) {
  const Imported ode = Import(testing::OdeToJoyFile());
  ExpectLengthKept(ode);
  EXPECT_NEAR(ode.length, 7 * 4 * 0.6 + 4 * 0.75, 1e-9);
  // Every melody note begins its step at its own pitch, and none of the
  // drum's sounds.
  const std::vector<int> melody = {76, 76, 77, 79, 79, 77, 76, 74, 72, 72, 74, 76, 76, 74, 74,
                                   76, 76, 77, 79, 79, 77, 76, 74, 72, 72, 74, 76, 74, 72, 72};
  // Each step's comment names its melody key: the record it stands on plays it.
  std::vector<std::string> heard;
  std::istringstream lines(ode.source);
  for (std::string line; std::getline(lines, line);) {
    // Step comments have the form "; 0.000 s: G4 over C4 E4" and stand on the first record of
    // their step. The report line in the source also gives seconds, but as "s)", so it does not
    // match, and later arpeggio notes have no comment.
    const std::size_t at = line.find(" s: ");
    if (at == std::string::npos) continue;
    const std::string played = line.substr(0, line.find(' '));
    // A melody note without a chord ends the line with its name. The search for a space then gives
    // npos, the count stays very large, and substr stops at the end of the line.
    const std::string step = line.substr(at + 4, line.find(' ', at + 4) - at - 4);
    if (step == "chord") continue;  // the melody rests
    EXPECT_EQ(played, step) << line;
    heard.push_back(step);
  }
  std::vector<std::string> expected;
  for (const int key : melody) expected.push_back(*NoteNameOfDivisor(D(key)));
  EXPECT_THAT(heard, ElementsAreArray(expected));
  // Looks at the records themselves, because a drum sound inside an arpeggio would not appear in
  // any step comment.
  for (const NoteRecord& record : ode.records) EXPECT_NE(record.divisor, D(42));
  EXPECT_THAT(ode.source, HasSubstr("║ Ode to Joy ║"));
}

TEST(MidiImport, TheReportSaysWhatTheArrangementDid) {
  MidiTrack track;
  track.Name(0, "Low").On(0, 1, 5).On(0, 1, 9).Off(kTicksPerQuarter, 1, 5).Off(0, 1, 9);
  // Keys 5 and 9 lie below the range and become F0 and A0, which are the two notes moved by
  // octaves. A0 is on top and so is the melody. F0 is too low for an arpeggio note and climbs on
  // to F3, so it is counted a second time, as raised. Its 251 units and the melody's 250 make 501.
  const ImportedSong imported =
      ImportMidiSong(ReadMidiFile(MidiFile(0, kTicksPerQuarter, {track.End()})), "low.mid", {});
  EXPECT_THAT(imported.report,
              ElementsAreArray({"2 notes, 501 units (0.5 s), 1 step",
                                "the melody: track 1, channel 1 (Low), the only voice; 1 of its 1 "
                                "notes heard at their onset",
                                "1 chord heard as arpeggios: 1 note of 22 units",
                                "1 arpeggio note raised by octaves to last 3 cycles of their pitch",
                                "2 notes moved by octaves into D0 to B9"}));
  // The report is also written into the source as comment lines.
  EXPECT_THAT(imported.source, HasSubstr("; 2 notes, 501 units (0.5 s), 1 step\n"));
  EXPECT_THAT(imported.source, HasSubstr("\nA0 249 1 ; 0.000 s: A0 over F3\nF3 250 1\n"));
}

}  // namespace
}  // namespace tuneplay::tool
