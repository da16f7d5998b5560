#pragma once

#include <cstdint>
#include <vector>

#include "core/pc_ports.h"
#include "core/player_platform.h"
#include "sound/speaker_renderer.h"
#include "sound/speaker_sink.h"

// Port write lists for the sound tests, made the way the player makes them.
namespace tuneplay::sound::testing {

struct TestNote {
  std::uint32_t divisor;  // 65536 is written as 0
  std::int64_t durationNs;
  std::int64_t pauseNs;
};

// The player's writes for one note from startNs: B6h, low byte, high byte,
// both speaker bits on; both off after the duration. Returns the end of the
// pause.
inline std::int64_t AppendNote(std::vector<PortEvent>& events, std::int64_t startNs,
                               const TestNote& note) {
  const std::uint32_t d = note.divisor & 0xFFFF;
  events.push_back({startNs, kPitCommandPort, kPitSquareWaveMode});
  events.push_back({startNs, kPitChannel2Port, static_cast<std::uint8_t>(d & 0xFF)});
  events.push_back({startNs, kPitChannel2Port, static_cast<std::uint8_t>(d >> 8)});
  events.push_back({startNs, kSystemControlPort, 0x33});
  events.push_back({startNs + note.durationNs, kSystemControlPort, 0x30});
  return startNs + note.durationNs + note.pauseNs;
}

inline std::vector<PortEvent> MakeTune(const std::vector<TestNote>& notes, std::int64_t startNs,
                                       std::int64_t* endNs = nullptr) {
  std::vector<PortEvent> events;
  std::int64_t t = startNs;
  for (const TestNote& n : notes) {
    t = AppendNote(events, t, n);
  }
  if (endNs != nullptr) {
    *endNs = t;
  }
  return events;
}

// Renders the events into `samples` samples, chunk samples at a time, giving
// the renderer each write before the first chunk that needs it.
inline std::vector<float> Render(const std::vector<PortEvent>& events, std::int64_t samples,
                                 std::size_t chunk = 4096) {
  SpeakerRenderer renderer;
  std::vector<float> out(static_cast<std::size_t>(samples));
  std::size_t next = 0;
  std::int64_t at = 0;
  while (at < samples) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(chunk, samples - at));
    // Every write stamped before the time of sample at + n + half width.
    const std::int64_t neededNs =
        (at + static_cast<std::int64_t>(n) + SpeakerRenderer::kHalfWidth + 1) * 1'000'000'000 /
        SpeakerRenderer::kSampleRate;
    while (next < events.size() && events[next].timeNs <= neededNs) {
      renderer.Write(events[next++]);
    }
    renderer.Render(out.data() + at, n);
    at += static_cast<std::int64_t>(n);
  }
  return out;
}

constexpr std::int64_t kMs = 1'000'000;

}  // namespace tuneplay::sound::testing
