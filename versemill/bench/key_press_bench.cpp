// What one key costs the core: reading it, the three empty lines and the
// verse, all written and scrolled in the verse window. The baseline, measured
// in the same run, is one compare-and-copy of the whole 80 x 25 screen, the
// least a terminal host does before it waits for the next key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"

namespace versemill {
namespace {

// Keys that never run out, a clock that moves on by a hundredth a key, and
// the shipped word file in memory.
class BenchPlatform : public Platform {
 public:
  BenchPlatform() {
    std::ifstream file(std::string(VERSEMILL_DATA_DIR) + "/haiku.dat", std::ios::binary);
    wordFile_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    screen_.cells.fill({' ', 0x07});
  }
  TextScreen& Screen() override { return screen_; }
  std::uint8_t StartupAttribute() override { return 0x07; }
  KeyPress WaitKey() override { return {'x', 0x2D}; }
  bool TakeBreak() override { return false; }
  void DiscardKeys() override {}
  void Bell() override {}
  TimeOfDay ReadTimeOfDay() override {
    ++hundredths_;
    return {12, static_cast<std::uint8_t>(hundredths_ / 6000 % 60),
            static_cast<std::uint8_t>(hundredths_ / 100 % 60),
            static_cast<std::uint8_t>(hundredths_ % 100)};
  }
  int OpenWordFile() override { return 0; }
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override {
    bytesRead = std::min(buffer.size(), wordFile_.size() - offset_);
    std::copy_n(wordFile_.begin() + static_cast<std::ptrdiff_t>(offset_), bytesRead,
                buffer.begin());
    offset_ += bytesRead;
    return 0;
  }
  int CloseWordFile() override { return 0; }
  void WriteStandardOutput(std::string_view) override {}
  [[noreturn]] void Exit(int) override { std::abort(); }

 private:
  TextScreen screen_;
  std::string wordFile_;
  std::size_t offset_ = 0;
  unsigned hundredths_ = 0;
};

void KeyPressAndVerse(benchmark::State& state) {
  BenchPlatform platform;
  Versemill program(platform);
  program.StartUp();
  for (auto _ : state) {
    program.AnswerKey();
    benchmark::DoNotOptimize(platform.Screen());
  }
}
BENCHMARK(KeyPressAndVerse)->Name("key/verse");

void ScreenCompareAndCopy(benchmark::State& state) {
  TextScreen screen;
  TextScreen shown;
  screen.cells.fill({'a', 0x70});
  int changed = 0;
  for (auto _ : state) {
    screen.cells[static_cast<std::size_t>(changed) % screen.cells.size()].character ^= 1;
    for (std::size_t i = 0; i < screen.cells.size(); ++i) {
      if (screen.cells[i].character != shown.cells[i].character ||
          screen.cells[i].attribute != shown.cells[i].attribute) {
        shown.cells[i] = screen.cells[i];
        ++changed;
      }
    }
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(ScreenCompareAndCopy)->Name("key/screen_compare_baseline");

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds_[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    const auto verse = seconds_.find("key/verse");
    const auto baseline = seconds_.find("key/screen_compare_baseline");
    if (verse == seconds_.end() || baseline == seconds_.end() || baseline->second <= 0) return;
    std::printf(
        "\nversemill, one key and its verse: %.2f us, %.2f x one compare-and-copy of the "
        "80 x 25 screen (%.2f us)\n",
        verse->second * 1e6, verse->second / baseline->second, baseline->second * 1e6);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace versemill

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  versemill::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
