// tunesmith import run for real: bad files refused with a message and no
// file; a good one imported, built, rendered and measured from the sound.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/analysis/signal_analysis.h"
#include "tests/midi_fixtures.h"
#include "tool/song_source.h"

namespace tuneplay {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::MidiFile;
using testing::MidiTrack;
using ::testing::StartsWith;

class ImportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tp_import_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Runs the tool with these arguments; the exit code, standard error in err.
  int Run(const std::string& arguments) const {
    const std::string command = std::string("'") + TUNESMITH + "' " + arguments + " >'" +
                                PathOf("out.txt") + "' 2>'" + PathOf("err.txt") + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

std::vector<std::uint8_t> GoodFile() { return testing::ScaleFile(); }

TEST_F(ImportCommand, BadFilesGetAMessageExitCodeOneAndNoFile) {
  auto truncated = GoodFile();
  truncated.resize(truncated.size() - 10);
  auto wrongHeader = GoodFile();
  wrongHeader[0] = 'X';
  auto hugeLength = GoodFile();
  hugeLength[18] = 0x7F;  // the track chunk's length, 2 GB and more
  auto noStatus = MidiFile(0, 96, {MidiTrack().On(0, 1, 60).Off(96, 1, 60).End()});
  noStatus[23] = 60;  // the first event's status byte
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"truncated.mid", truncated, ": at byte 18: the chunk says"},
      {"header.mid", wrongHeader, ": at byte 0: not a MIDI file"},
      {"huge.mid", hugeLength, ": at byte 18: the chunk says 2"},
      {"nostatus.mid", noStatus, ": at byte 23: a data byte (3Ch) with no status byte"},
  };
  for (const Case& c : cases) {
    Write(c.name, c.file);
    EXPECT_EQ(Run("import '" + PathOf(c.name) + "' '" + PathOf("song.tune") + "'"), 1) << c.name;
    const std::string err = Read("err.txt");
    EXPECT_THAT(err, StartsWith(PathOf(c.name) + c.message)) << c.name;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
    EXPECT_FALSE(fs::exists(PathOf("song.tune"))) << c.name;
  }

  // A file past the size bound is refused before it is read.
  Write("big.mid", GoodFile());
  fs::resize_file(PathOf("big.mid"), 64 * 1024 * 1024);
  EXPECT_EQ(Run("import '" + PathOf("big.mid") + "' '" + PathOf("song.tune") + "'"), 1);
  EXPECT_EQ(Read("err.txt"), PathOf("big.mid") + ": too large (more than 4194304 bytes)\n");
  EXPECT_FALSE(fs::exists(PathOf("song.tune")));

  EXPECT_EQ(Run("import '" + PathOf("missing.mid") + "' '" + PathOf("song.tune") + "'"), 1);
  EXPECT_THAT(Read("err.txt"), StartsWith(PathOf("missing.mid") + ": "));
  EXPECT_FALSE(fs::exists(PathOf("song.tune")));

  EXPECT_EQ(Run("import '" + PathOf("header.mid") + "'"), 2);
  EXPECT_THAT(Read("err.txt"), StartsWith("tunesmith import: import takes a MIDI file"));
}

// The scale at 120 beats a minute, then C4 E4 G4 together for a second.
std::vector<std::uint8_t> ScaleAndChordFile() {
  MidiTrack track;
  track.Name(0, "Scale and chord").Tempo(0, 500000);
  for (const int key : testing::kScaleKeys) {
    track.On(0, 1, key).Off(testing::kTicksPerQuarter, 1, key);
  }
  track.On(0, 1, 60).On(0, 1, 64).On(0, 1, 67);
  track.Off(2 * testing::kTicksPerQuarter, 1, 60).Off(0, 1, 64).Off(0, 1, 67);
  return MidiFile(0, testing::kTicksPerQuarter, {track.End()});
}

double Hertz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

TEST_F(ImportCommand, TheRenderedSongSoundsTheFilesNotes) {
  Write("tune.mid", ScaleAndChordFile());
  ASSERT_EQ(Run("import '" + PathOf("tune.mid") + "' '" + PathOf("tune.tune") + "'"), 0)
      << Read("err.txt");
  EXPECT_THAT(Read("out.txt"), HasSubstr("tune.tune: 30 notes, "));
  ASSERT_EQ(Run("build '" + PathOf("tune.tune") + "' '" + PLAYER + "' '" + PathOf("tune") + "'"), 0)
      << Read("err.txt");
  ASSERT_EQ(Run("wav '" + PathOf("tune") + "' '" + PathOf("tune.wav") + "'"), 0) << Read("err.txt");

  std::vector<float> samples;
  int rate = 0;
  std::string error;
  ASSERT_TRUE(sound::analysis::ReadWav(PathOf("tune.wav"), samples, rate, error)) << error;
  const auto edges = sound::analysis::FindEdges(samples);
  auto tones = sound::analysis::SegmentTones(edges, 0.25);
  sound::analysis::RefineToneEnds(samples, edges, tones);

  // The file's notes: the scale, then the chord's melody G4 held for half
  // the chord, and its arpeggio of C4 and E4 by turns in the other half.
  std::vector<int> keys(testing::kScaleKeys.begin(), testing::kScaleKeys.end());
  std::vector<double> onsets = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
  keys.push_back(67);
  for (int i = 0; i < 21; ++i) keys.push_back(i % 2 == 0 ? 60 : 64);
  ASSERT_EQ(tones.size(), keys.size());

  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_NEAR(tones[i].Frequency(rate) / Hertz(keys[i]), 1.0, 0.001) << "tone " << i;
  }
  // The first tone holds the delay's calibration; from the second on, the
  // onsets lie where the file puts its notes, counted in the delay's own
  // unit (fitted over the scale), within the unit that the rounding of the
  // two onsets to whole units may take together.
  const double span = tones[8].onset - tones[1].onset;
  const double secondsPerUnit =
      span / rate / static_cast<double>(testing::UnitsAt(4.0) - testing::UnitsAt(0.5));
  EXPECT_NEAR(secondsPerUnit / tuneplay::kDelayUnitSeconds, 1.0, 0.005);
  for (std::size_t i = 1; i < onsets.size(); ++i) {
    const double measuredUnits = (tones[i].onset - tones[1].onset) / rate / secondsPerUnit;
    EXPECT_NEAR(measuredUnits, (onsets[i] - 0.5) / tuneplay::kDelayUnitSeconds, 1.0)
        << "note " << i;
  }
  for (std::size_t i = 10; i < tones.size(); ++i) {
    EXPECT_NEAR((tones[i].onset - tones[i - 1].onset) / rate, 23 * secondsPerUnit,
                0.1 * secondsPerUnit)
        << "arpeggio note " << i;
  }
}

// Runs the tool with these arguments, its output into out.txt and
// err.txt; the exit code, and the peak memory it took in kB.
std::pair<int, long> RunMeasured(const std::vector<std::string>& arguments, const std::string& out,
                                 const std::string& err) {
  std::vector<std::string> words = {TUNESMITH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TUNESMITH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {-1, 0};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Chords of four notes, up to this many bytes: the top released after a
// quarter note, the others held for 256 (72 minutes). An arrangement
// that made every arpeggio note before it cut the song would make
// millions of them.
std::vector<std::uint8_t> HeldChordsFile(std::size_t mostBytes) {
  MidiTrack track(true);
  track.Tempo(0, 0xFFFFFF);  // 16.8 s a quarter note
  const int chords[3][4] = {{48, 52, 55, 60}, {50, 53, 57, 62}, {43, 47, 50, 55}};
  for (int i = 0; track.Bytes().size() + 40 < mostBytes; ++i) {
    const int* chord = chords[i % 3];
    for (int k = 0; k < 4; ++k) track.On(0, 1, chord[k]);
    track.Off(testing::kTicksPerQuarter, 1, chord[3]);
    for (int k = 0; k < 3; ++k)
      track.Off(k == 0 ? 256 * testing::kTicksPerQuarter : 0, 1, chord[k]);
  }
  return MidiFile(0, testing::kTicksPerQuarter, {track.End()});
}

TEST_F(ImportCommand, MemoryFollowsTheSongNotTheFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the tool's";
#endif
  // A small file of long held chords, and one of the largest size read.
  Write("small.mid", HeldChordsFile(900));
  Write("large.mid", HeldChordsFile(4 * 1024 * 1024));
  EXPECT_LE(fs::file_size(PathOf("small.mid")), 900u);
  EXPECT_GT(fs::file_size(PathOf("large.mid")), 4 * 1024 * 1024 - 100u);
  EXPECT_LE(fs::file_size(PathOf("large.mid")), 4 * 1024 * 1024u);
  for (const char* name : {"small.mid", "large.mid"}) {
    const auto [code, kilobytes] = RunMeasured({"import", PathOf(name), PathOf("song.tune")},
                                               PathOf("out.txt"), PathOf("err.txt"));
    ASSERT_EQ(code, 0) << name << ": " << Read("err.txt");
    EXPECT_LT(kilobytes, 64 * 1024) << name;
    EXPECT_GT(kilobytes, 0) << name;
    EXPECT_THAT(Read("out.txt"), HasSubstr("song.tune: 65535 notes, ")) << name;
    EXPECT_THAT(Read("out.txt"), HasSubstr("song.tune: the song is cut after 65439.9 s")) << name;
    EXPECT_EQ(Run("build '" + PathOf("song.tune") + "' '" + PLAYER + "' '" + PathOf("song") + "'"),
              0)
        << name << ": " << Read("err.txt");
  }
}

// Whether text is UTF-8 without control characters but the line ends.
bool PrintableLines(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') {
      ++at;
      continue;
    }
    const auto codePoint = tool::NextCodePoint(text, at);
    if (!codePoint || *codePoint < 0x20 || (*codePoint >= 0x7F && *codePoint < 0xA0)) return false;
  }
  return true;
}

TEST_F(ImportCommand, AnyFileNameMakesASourceThatBuildsWithAPrintableTitle) {
  MidiTrack nameless;
  nameless.On(0, 1, 60).Off(testing::kTicksPerQuarter, 1, 60);
  const auto file = MidiFile(0, testing::kTicksPerQuarter, {nameless.End()});
  struct Case {
    std::string name;
    const char* title;
  };
  for (const Case& c :
       {Case{"new\nline.mid", "║ new line ║"}, Case{"caf\xE9 \x01$.mid", "║ café ║"}}) {
    Write(c.name, file);
    ASSERT_EQ(Run("import '" + PathOf(c.name) + "' '" + PathOf("song.tune") + "'"), 0)
        << Read("err.txt");
    const std::string source = Read("song.tune");
    EXPECT_TRUE(PrintableLines(source)) << source;
    EXPECT_THAT(source, HasSubstr(c.title));
    EXPECT_EQ(source.find("\nline.mid"), std::string::npos);
    EXPECT_EQ(Run("build '" + PathOf("song.tune") + "' '" + PLAYER + "' '" + PathOf("song") + "'"),
              0)
        << Read("err.txt");
  }
}

}  // namespace
}  // namespace tuneplay
