// What bringing the terminal up to date costs the host after one verse: the
// verse block scrolled by eight rows and five lines written, sent as the
// changed cells only. The baseline, measured in the same run, is a full
// repaint of the same screen, what a host without the diff would send.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/screen_renderer.h"

namespace versemill::host {
namespace {

// With both ends counted, the block is 51 columns by 16 rows in the 1-based coordinates of
// TextScreen::At.
constexpr int kLeft = 10, kTop = 5, kRight = 60, kBottom = 20;

TextScreen StartScreen() {
  TextScreen screen;
  screen.cells.fill({' ', 0x07});
  for (int row = kTop; row < kBottom; ++row)
    for (int column = kLeft; column < kRight; ++column) screen.At(column, row) = {' ', 0x70};
  screen.cursorColumn = kLeft;
  screen.cursorRow = kBottom;
  return screen;
}

// Rows move from the top down, so each one is read before it is overwritten; the opposite order
// would spread the bottom row over the whole block. The bottom row then becomes blank for the next
// line.
void ScrollBlock(TextScreen& screen) {
  for (int row = kTop; row < kBottom; ++row)
    for (int column = kLeft; column <= kRight; ++column)
      screen.At(column, row) = screen.At(column, row + 1);
  for (int column = kLeft; column <= kRight; ++column) screen.At(column, kBottom) = {' ', 0x70};
}

// Three empty lines, an empty line, the heading and three verse lines, with
// words that change from verse to verse as drawn words do.
void WriteVerse(TextScreen& screen, int number) {
  static const char* const kWords[] = {"summer", "otter", "fades", "tender", "blossom",
                                       "idle",   "ember", "icy",   "crow",   "autumn"};
  // For verse 0, k = 1, 2, 3 picks indexes 3, 6, 9: " tender ember autumn". The words repeat after
  // ten verses and the heading after four, so the whole text repeats after twenty.
  auto word = [&](int k) { return std::string(" ") + kWords[(number * 7 + k * 3) % 10]; };
  const std::string lines[8] = {"",
                                "",
                                "",
                                "",
                                "Pattern #" + std::to_string(1 + number % 4),
                                word(1) + word(2) + word(3) + ";",
                                word(4) + word(5) + word(6) + word(7),
                                word(8) + word(9) + word(10)};
  // Each line is written in the bottom row and then pushed up, which leaves the eight lines in
  // rows 12 to 19 and row 20 blank. Nothing clips a line: the longest possible one, four words of
  // seven letters with their spaces, takes 32 of the 51 columns.
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i)
      screen.At(kLeft + static_cast<int>(i), kBottom) = {static_cast<std::uint8_t>(line[i]), 0x70};
    ScrollBlock(screen);
  }
}

void RenderAfterVerse(benchmark::State& state) {
  ScreenRenderer renderer(ColourMode::kTrueColour, GlyphMode::kUtf8);
  TextScreen screen = StartScreen();
  std::string out;
  // This untimed render gives the renderer a first screen to compare with, so the loop measures
  // updates and not the first paint.
  renderer.Render(screen, out);
  std::size_t bytes = 0;
  int number = 0;
  for (auto _ : state) {
    // The clock stands still while the next verse is drawn, so that only Render is timed. Clearing
    // out here makes out.size() below the bytes of one update.
    state.PauseTiming();
    WriteVerse(screen, number++);
    out.clear();
    state.ResumeTiming();
    renderer.Render(screen, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // kAvgIterations divides the total by the number of iterations, so the reported figure is bytes
  // per verse.
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RenderAfterVerse)->Name("render/verse");

void FullRepaint(benchmark::State& state) {
  ScreenRenderer renderer(ColourMode::kTrueColour, GlyphMode::kUtf8);
  TextScreen screen = StartScreen();
  // Two verses scroll the block sixteen times, once for each of its rows, so none of the starting
  // rows is left in it.
  WriteVerse(screen, 1);
  WriteVerse(screen, 2);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The screen stays the same in this loop, so without Invalidate the later passes would have no
    // changed cells to send.
    renderer.Invalidate();
    out.clear();
    renderer.Render(screen, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FullRepaint)->Name("render/full_repaint_baseline");

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregate rows such as means are left out, and a run without iterations would divide by
      // zero. With repetitions, the last one replaces the earlier ones.
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      seconds_[run.benchmark_name()] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto counter = run.counters.find("bytes");
      if (counter != run.counters.end()) bytes_[run.benchmark_name()] = counter->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    const char* verse = "render/verse";
    const char* baseline = "render/full_repaint_baseline";
    // A command-line filter can leave out either benchmark, and then there is no ratio to print.
    // The names must match those given to Name() above. The at() calls on bytes_ rely on both
    // benchmarks setting the "bytes" counter.
    if (!seconds_.count(verse) || !seconds_.count(baseline) || seconds_.at(baseline) <= 0) return;
    std::printf(
        "\nversemill host, the terminal brought up to date after one verse: %.2f us and %.0f "
        "bytes, %.2f x the time and %.2f x the bytes of a full repaint (%.2f us, %.0f bytes)\n",
        seconds_.at(verse) * 1e6, bytes_.at(verse), seconds_.at(verse) / seconds_.at(baseline),
        bytes_.at(verse) / bytes_.at(baseline), seconds_.at(baseline) * 1e6, bytes_.at(baseline));
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> bytes_;
};

}  // namespace
}  // namespace versemill::host

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  versemill::host::SummaryReporter reporter;
  // The reporter collects its figures during this call, so the summary has to come after it.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
