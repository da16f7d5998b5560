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
#include <utility>
#include <vector>

#include "core/cell_area.h"
#include "core/dac.h"
#include "core/frame_pixels.h"
#include "core/palette.h"
#include "core/step.h"
#include "testing/reference_step.h"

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

// Prints as usual and keeps each benchmark's median time per iteration over
// its repetitions (the last repetition's time when there is only one), for
// the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations <= 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (run.run_type == Run::RT_Iteration) {
        last_[run.run_name.function_name] = seconds;
      } else if (run.aggregate_name == "median") {
        median_[run.run_name.function_name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintSummary() const {
    const double reference = Seconds("step/reference");
    const double step = Seconds("step/dispatched");
    if (reference <= 0 || step <= 0) return;
    std::printf("\nGenerations per second, against the per-cell loop (medians)\n");
    for (const char* name :
         {"step/reference", "step/portable", "step/sse2", "step/avx2", "step/dispatched"}) {
      const double s = Seconds(name);
      if (s <= 0) continue;
      std::printf("  %-16s %10.0f /s %8.2f us %6.1f x\n", name, 1.0 / s, s * 1e6, reference / s);
    }
    std::printf("  (StepGeneration runs the %s step here)\n", StepVariantName());
    std::printf("\nPer frame, beside one step (%.2f us)\n", step * 1e6);
    const std::pair<const char*, const char*> frameBenchmarks[] = {
        {"show_frame", "field into the frame"},
        {"expand_frame/busy_field", "frame to pixels, busy field"},
        {"expand_frame/random_bytes", "frame to pixels, random bytes"},
    };
    for (const auto& [name, label] : frameBenchmarks) {
      const double s = Seconds(name);
      if (s <= 0) continue;
      std::printf("  %-30s %8.2f us %6.2f x the step\n", label, s * 1e6, s / step);
    }
  }

 private:
  double Seconds(const std::string& name) const {
    if (const auto it = median_.find(name); it != median_.end()) return it->second;
    const auto it = last_.find(name);
    return it == last_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> median_;
  std::map<std::string, double> last_;
};

// Each benchmark runs five times; the summary takes the median, which other
// work on the machine disturbs least.
template <class... Args>
void Register(const char* name, void (*function)(benchmark::State&, Args...), Args... args) {
  benchmark::RegisterBenchmark(name, function, args...)
      ->MinTime(0.2)
      ->Repetitions(5)
      ->DisplayAggregatesOnly(true);
}

void RegisterBenchmarks() {
  Register("step/reference", BenchStep, ReferenceStepGeneration);
  Register("step/portable", BenchStep, StepGenerationPortable);
#if defined(CELLWAVE_HAVE_X86_STEPS)
  Register("step/sse2", BenchStep, StepGenerationSse2);
  if (CpuHasAvx2()) Register("step/avx2", BenchStep, StepGenerationAvx2);
#endif
  Register("step/dispatched", BenchStep, StepGeneration);
  Register("expand_frame/busy_field", BenchExpandFrame, false);
  Register("expand_frame/random_bytes", BenchExpandFrame, true);
  Register("show_frame", BenchShowFrame);
}

}  // namespace
}  // namespace cellwave

int main(int argc, char** argv) {
  // Repetitions of all benchmarks run interleaved at random, so that the step
  // and its baseline see the same load on the machine; a flag on the command
  // line comes later and wins.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  cellwave::RegisterBenchmarks();
  cellwave::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
