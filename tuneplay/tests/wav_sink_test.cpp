#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sound/speaker_sink.h"
#include "sound/wav_format.h"
#include "testing/analysis/signal_analysis.h"
#include "testing/test_tunes.h"

namespace tuneplay::sound {
namespace {

using testing::kMs;
using testing::MakeTune;

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("tp_sound_") + std::to_string(::getpid()) + "_" + name))
      .string();
}

// A new file open for writing, closed with the test.
class NewFile {
 public:
  explicit NewFile(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
};

std::vector<std::uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

TEST(WavSinkTest, WritesA48kHzMono16BitRiffFileUpToTheEnd) {
  const std::string path = TempPath("tune.wav");
  const NewFile file(path);
  ASSERT_GE(file.Descriptor(), 0);
  auto sink = OpenWavFile(file.Descriptor());
  std::int64_t end = 0;
  const auto events = MakeTune({{1140, 66 * kMs, 1 * kMs}, {2280, 22 * kMs, 1 * kMs}}, 0, &end);
  for (const PortEvent& e : events) {
    sink->Write(e);
  }
  sink->Finish(end);
  EXPECT_EQ(sink->Error(), "");
  const auto bytes = Slurp(path);
  // 90 ms of the tune and 150 ms of its decay.
  const std::int64_t samples = SpeakerRenderer::SamplesBefore(end + 150 * kMs);
  EXPECT_EQ(samples, 4320 + 7200);
  ASSERT_EQ(bytes.size(), kWavHeaderSize + 2 * static_cast<std::size_t>(samples));
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(U32(bytes.data() + 4), bytes.size() - 8);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32(bytes.data() + 16), 16u);
  EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1);  // PCM
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1);  // mono
  EXPECT_EQ(U32(bytes.data() + 24), 48000u);
  EXPECT_EQ(U32(bytes.data() + 28), 96000u);
  EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2);
  EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  EXPECT_EQ(U32(bytes.data() + 40), 2u * samples);

  // The samples are the renderer's, as 16-bit PCM.
  const auto rendered = testing::Render(events, samples);
  for (std::int64_t i = 0; i < samples; ++i) {
    const auto at = kWavHeaderSize + 2 * static_cast<std::size_t>(i);
    const auto value = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
    ASSERT_EQ(value, ToPcm16(rendered[static_cast<std::size_t>(i)])) << i;
  }
  // And the reader of the tests reads it back.
  std::vector<float> back;
  int rate = 0;
  std::string error;
  ASSERT_TRUE(analysis::ReadWav(path, back, rate, error)) << error;
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(back.size(), static_cast<std::size_t>(samples));
  std::remove(path.c_str());
}

std::vector<std::int16_t> PcmOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> pcm;
  for (std::size_t at = kWavHeaderSize; at + 1 < bytes.size(); at += 2)
    pcm.push_back(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)));
  return pcm;
}

// What follows the end is the sound's decay, as the speaker plays it after
// the player's last write: no step, and the last sample below -60 dBFS (33
// of 32,767).
TEST(WavSinkTest, TheEndIsFollowedByTheSoundsDecay) {
  const std::string path = TempPath("end.wav");
  const NewFile file(path);
  ASSERT_GE(file.Descriptor(), 0);
  auto sink = OpenWavFile(file.Descriptor());
  // C5 (2280 counts, 1.91 ms a period) switched off at 1 s in a high half,
  // the end.
  std::int64_t end = 0;
  for (const PortEvent& e : MakeTune({{2280, 1000 * kMs, 0}}, 0, &end)) {
    sink->Write(e);
  }
  ASSERT_EQ(end, 1000 * kMs);
  sink->Finish(end);
  EXPECT_EQ(sink->Error(), "");
  const auto pcm = PcmOf(Slurp(path));
  ASSERT_EQ(pcm.size(), 48000u + 7200u);
  // The tone up to the end.
  EXPECT_GT(std::abs(pcm[47000]), 4000);
  // From half a millisecond after the end (the band-limited step's reach),
  // each sample no larger than the one before, with the same sign: a free
  // decay.
  for (std::size_t i = 48000 + 24; i < pcm.size(); ++i) {
    ASSERT_LE(std::abs(pcm[i]), std::abs(pcm[i - 1])) << i;
    ASSERT_GE(pcm[i] * pcm[i - 1], 0) << i;
  }
  EXPECT_GT(std::abs(pcm[48000 + 24]), 4000);
  EXPECT_LT(std::abs(pcm.back()), 33);
  std::remove(path.c_str());
}

TEST(WavSinkTest, EmptyTuneGivesASilentDecay) {
  const std::string path = TempPath("empty.wav");
  const NewFile file(path);
  ASSERT_GE(file.Descriptor(), 0);
  auto sink = OpenWavFile(file.Descriptor());
  sink->Finish(0);
  const auto bytes = Slurp(path);
  // Only the 150 ms after the end, silent.
  ASSERT_EQ(bytes.size(), kWavHeaderSize + 2 * 7200u);
  EXPECT_EQ(U32(bytes.data() + 40), 2 * 7200u);
  for (const std::int16_t sample : PcmOf(bytes)) ASSERT_EQ(sample, 0);
  std::remove(path.c_str());
}

TEST(WavSinkTest, TheFirstFailedWriteStopsItWithTheReason) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  const NewFile file("/dev/full");
  ASSERT_GE(file.Descriptor(), 0);
  auto sink = OpenWavFile(file.Descriptor());
  // The header is the first write: it fails at once.
  EXPECT_EQ(sink->Error(), "No space left on device");
  for (const PortEvent& e : MakeTune({{1140, 500 * kMs, 0}}, 0)) {
    sink->Write(e);
  }
  sink->Finish(500 * kMs);
  EXPECT_EQ(sink->Error(), "No space left on device");
}

TEST(SilenceTest, TakesEverythingAndReturnsAtOnce) {
  auto sink = OpenSilence();
  for (const PortEvent& e : MakeTune({{1140, 500 * kMs, 0}}, 0)) {
    sink->Write(e);
  }
  const auto start = std::chrono::steady_clock::now();
  sink->Finish(500 * kMs);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(sink->Error(), "");
}

}  // namespace
}  // namespace tuneplay::sound
