// The renderer's cost: samples rendered per second of processor time, and
// that as a multiple of real time (48,000 samples a second).
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/speaker_renderer.h"
#include "testing/test_tunes.h"

using tuneplay::sound::PortEvent;
using tuneplay::sound::SpeakerRenderer;
using tuneplay::sound::testing::AppendNote;

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Notes like the shipped song's: 22 ms tones with 1 ms pauses, over its
// range of divisors.
std::vector<PortEvent> SongLikeEvents(std::int64_t seconds) {
  static const unsigned kDivisors[] = {4561, 3043, 2280, 1809, 1521, 1140, 903, 760, 677, 508};
  std::vector<PortEvent> events;
  std::int64_t t = 0;
  for (int i = 0; t < seconds * kSecondNs; ++i) {
    t = AppendNote(events, t, {kDivisors[i % 10], 22'000'000, 1'000'000});
  }
  return events;
}

// The note's first four writes: the tone switched on and never off.
std::vector<PortEvent> SteadyTone(unsigned divisor) {
  std::vector<PortEvent> events;
  AppendNote(events, 0, {divisor, 0, 0});
  events.pop_back();
  return events;
}

void RenderOneSecondBlocks(benchmark::State& state, const std::vector<PortEvent>& events,
                           std::int64_t seconds) {
  std::vector<float> out(static_cast<std::size_t>(state.range(0)));
  std::int64_t samples = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SpeakerRenderer renderer;
    for (const PortEvent& e : events) {
      renderer.Write(e);
    }
    state.ResumeTiming();
    const std::int64_t total = seconds * SpeakerRenderer::kSampleRate;
    while (renderer.Position() < total) {
      renderer.Render(out.data(), out.size());
    }
    benchmark::DoNotOptimize(out.data());
    samples += renderer.Position();
  }
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(samples) / SpeakerRenderer::kSampleRate, benchmark::Counter::kIsRate);
}

void BM_RenderSongLike(benchmark::State& state) {
  static const auto events = SongLikeEvents(4);
  RenderOneSecondBlocks(state, events, 4);
}
BENCHMARK(BM_RenderSongLike)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_RenderHighestNote(benchmark::State& state) {
  static const auto events = SteadyTone(508);
  RenderOneSecondBlocks(state, events, 2);
}
BENCHMARK(BM_RenderHighestNote)->Arg(256)->Unit(benchmark::kMillisecond);

// The worst case: an ultrasonic square (59.7 kHz) puts more than two edges
// into every sample.
void BM_RenderUltrasonic(benchmark::State& state) {
  static const auto events = SteadyTone(20);
  RenderOneSecondBlocks(state, events, 1);
}
BENCHMARK(BM_RenderUltrasonic)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_RenderSilence(benchmark::State& state) {
  static const std::vector<PortEvent> events;
  RenderOneSecondBlocks(state, events, 4);
}
BENCHMARK(BM_RenderSilence)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
