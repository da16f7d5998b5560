// tunesmith import run for real: bad files refused with a message and no
// file; a good one imported, built, rendered and measured from the sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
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
  EXPECT_THAT(Read("out.txt"), HasSubstr("tune.tune: 23 notes, "));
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

  // The file's notes: the scale, then the chord's melody G4 and its
  // arpeggio of E4 and C4 by turns.
  std::vector<int> keys(testing::kScaleKeys.begin(), testing::kScaleKeys.end());
  std::vector<double> onsets = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
  keys.push_back(67);
  const int arpeggio = static_cast<int>(testing::UnitsAt(1.0)) / 3 / 23;
  for (int i = 0; i < arpeggio; ++i) keys.push_back(i % 2 == 0 ? 64 : 60);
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

}  // namespace
}  // namespace tuneplay
