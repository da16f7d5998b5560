#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/full_write.h"
#include "sound/speaker_renderer.h"
#include "sound/speaker_sink.h"
#include "sound/wav_format.h"

namespace tuneplay::sound {

namespace {

// Renders as the writes come, a batch at a time, so that a long song never
// sits in memory whole; the header's sizes are filled in by Finish. After the
// first failed write nothing more is rendered or written.
class WavSink : public SpeakerSink {
 public:
  explicit WavSink(int fd) : fd_(fd) {
    const auto header = MakeWavHeader(0);
    Check(common::WriteFully(fd_, AsBytes(header.data(), header.size())));
  }
  ~WavSink() override {
    if (open_) {
      Close(renderer_.Position());
    }
  }

  void Write(const PortEvent& event) override {
    if (!open_) {
      return;
    }
    renderer_.Write(event);
    const std::int64_t ready = renderer_.SamplesReady(event.timeNs);
    if (ready >= kBatch) {
      RenderAndWrite(ready);
    }
  }

  void Finish(std::int64_t endNs) override {
    if (!open_) {
      return;
    }
    // The sound's decay after the end is written too, as a speaker plays it.
    const std::int64_t total = SpeakerRenderer::SamplesBefore(endNs + SpeakerRenderer::kEndDecayNs);
    while (open_ && renderer_.Position() < total) {
      RenderAndWrite(total - renderer_.Position());
    }
    Close(total);
  }

  std::string Error() const override { return error_; }

 private:
  static constexpr std::int64_t kBatch = 16384;

  static std::string_view AsBytes(const void* data, std::size_t size) {
    return {static_cast<const char*>(data), size};
  }

  void RenderAndWrite(std::int64_t count) {
    while (open_ && count > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, kBatch));
      floats_.resize(n);
      pcm_.resize(n);
      renderer_.Render(floats_.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        pcm_[i] = ToPcm16(floats_[i]);
      }
      Check(common::WriteFully(fd_, AsBytes(pcm_.data(), n * sizeof(std::int16_t))));
      count -= static_cast<std::int64_t>(n);
    }
  }

  // Writes the header for the first `samples` samples over the first one and
  // drops anything rendered beyond them.
  void Close(std::int64_t samples) {
    samples = std::min(samples, kWavMaxSamples);
    const auto header = MakeWavHeader(samples);
    Check(open_ &&
          ::pwrite(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()));
    Check(open_ && ::ftruncate(fd_, static_cast<off_t>(kWavHeaderSize + 2 * samples)) == 0);
    open_ = false;
  }

  void Check(bool written) {
    if (!written && open_) {
      error_ = errno != 0 ? std::strerror(errno) : "the file takes no more";
      open_ = false;
    }
  }

  int fd_;
  bool open_ = true;
  std::string error_;
  SpeakerRenderer renderer_;
  std::vector<float> floats_;
  std::vector<std::int16_t> pcm_;
};
}  // namespace

std::int16_t ToPcm16(float sample) {
  const double scaled = std::nearbyint(static_cast<double>(sample) * 32767.0);
  if (scaled > 32767.0) {
    return 32767;
  }
  if (scaled < -32768.0) {
    return -32768;
  }
  return static_cast<std::int16_t>(scaled);
}

std::array<std::uint8_t, kWavHeaderSize> MakeWavHeader(std::int64_t samples) {
  std::array<std::uint8_t, kWavHeaderSize> h{};
  std::size_t at = 0;
  auto tag = [&](const char* text) {
    std::memcpy(h.data() + at, text, 4);
    at += 4;
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  };
  auto u16 = [&](std::uint16_t v) {
    h[at++] = static_cast<std::uint8_t>(v);
    h[at++] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto dataBytes = static_cast<std::uint32_t>(2 * samples);
  tag("RIFF");
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(SpeakerRenderer::kSampleRate);
  u32(SpeakerRenderer::kSampleRate * 2);  // bytes a second
  u16(2);                                 // bytes a frame
  u16(16);                                // bits a sample
  tag("data");
  u32(dataBytes);
  return h;
}

std::unique_ptr<SpeakerSink> OpenWavFile(int fd) { return std::make_unique<WavSink>(fd); }
}  // namespace tuneplay::sound
