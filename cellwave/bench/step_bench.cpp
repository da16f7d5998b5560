// Generations per second of the fast steps against the literal per-cell step
// (the baseline, measured in the same run), and the time to turn a frame into
// window pixels beside the time of a step. After the usual table it prints a
// summary with the ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/reference_step.h"
#include "core/cell_area.h"
#include "core/dac.h"
#include "core/frame_pixels.h"
#include "core/palette.h"
#include "core/step.h"

namespace cellwave {
namespace {

constexpr std::uint16_t kStartValue = 1234;
constexpr int kWarmUpGenerations = 100;  // waves cover the field by then

// A field as the program shows it for most of a run: seeded, then stepped
// until the waves fill it (over nine tenths of the cells are non-zero, and
// stay so).
const CellArea& BusyField() {
  static const CellArea field = [] {
    Automaton automaton;
    automaton.InitRandom(kStartValue);
    automaton.PlaceSeeds();
    for (int g = 0; g < kWarmUpGenerations; ++g) automaton.StepGeneration();
    return automaton.Cells();
  }();
  return field;
}

void BenchStep(benchmark::State& state, void (*step)(CellArea&)) {
  CellArea area = BusyField();
  for (auto _ : state) {
    step(area);
    benchmark::DoNotOptimize(area.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // items: generations
}

RgbPalette ProgramPalette() {
  Dac dac;
  for (int i = 0; i < kPaletteEntries; ++i) {
    dac.WriteIndex(static_cast<std::uint8_t>(i));
    for (int c = 0; c < 3; ++c) dac.WriteData(kPalette[3 * i + c]);
  }
  return ToRgbPalette(dac);
}

void BenchExpandFrame(benchmark::State& state, bool randomFrame) {
  static std::array<std::uint8_t, kFrameBytes> frame;
  static std::array<std::uint32_t, kFrameBytes> pixels;
  frame.fill(0);
  if (randomFrame) {
    std::mt19937 random(7);
    for (auto& b : frame) b = static_cast<std::uint8_t>(random());
  } else {
    ShowFrame(BusyField().Shown(), frame);
  }
  const RgbPalette palette = ProgramPalette();
  for (auto _ : state) {
    ExpandFrame(frame, palette, pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // items: frames
}

void BenchShowFrame(benchmark::State& state) {
  static std::array<std::uint8_t, kFrameBytes> frame;
  for (auto _ : state) {
    ShowFrame(BusyField().Shown(), frame);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Keeps the seconds per iteration of every benchmark while printing as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintSummary() const {
    const double reference = Seconds("step/reference");
    if (reference <= 0) return;
    std::printf("\ncellwave step, generations per second (baseline: the per-cell loop)\n");
    for (const char* name :
         {"step/reference", "step/portable", "step/sse2", "step/avx2", "step/dispatched"}) {
      const double s = Seconds(name);
      if (s <= 0) continue;
      std::printf("  %-16s %12.0f /s  %7.2f us  %6.1f x the per-cell loop\n", name, 1.0 / s,
                  s * 1e6, reference / s);
    }
    const double step = Seconds("step/dispatched");
    std::printf("\nframe to window pixels (320 x 200 through the palette), per frame\n");
    for (const char* name :
         {"expand_frame/busy_field", "expand_frame/random_bytes", "show_frame"}) {
      const double s = Seconds(name);
      if (s <= 0 || step <= 0) continue;
      std::printf("  %-26s %8.2f us  %5.2f x the step (%s, %.2f us)\n", name, s * 1e6, s / step,
                  StepVariantName(), step * 1e6);
    }
  }

 private:
  double Seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> seconds_;
};

void RegisterBenchmarks() {
  benchmark::RegisterBenchmark("step/reference", BenchStep, ReferenceStepGeneration);
  benchmark::RegisterBenchmark("step/portable", BenchStep, StepGenerationPortable);
#if defined(CELLWAVE_HAVE_X86_STEPS)
  benchmark::RegisterBenchmark("step/sse2", BenchStep, StepGenerationSse2);
  if (CpuHasAvx2()) benchmark::RegisterBenchmark("step/avx2", BenchStep, StepGenerationAvx2);
#endif
  benchmark::RegisterBenchmark("step/dispatched", BenchStep, StepGeneration);
  benchmark::RegisterBenchmark("expand_frame/busy_field", BenchExpandFrame, false);
  benchmark::RegisterBenchmark("expand_frame/random_bytes", BenchExpandFrame, true);
  benchmark::RegisterBenchmark("show_frame", BenchShowFrame);
}

}  // namespace
}  // namespace cellwave

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  cellwave::RegisterBenchmarks();
  cellwave::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
