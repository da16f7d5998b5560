// The terminal view's cost per frame of a busy field, 200 x 60 terminal:
// time to turn the frame into cells and encode the changes, and the bytes
// sent, in 24-bit and in 256 colours. The baseline, measured in the same
// run, is the same frame drawn in full over an unknown screen, as after a
// clear or a resize; the counters give bytes a frame and a changed cell.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cell_area.h"
#include "core/frame_pixels.h"
#include "core/palette.h"
#include "terminal_cells.h"
#include "terminal_colour.h"
#include "terminal_encoder.h"
#include "terminal_view.h"
#include "testing/program_palette.h"

namespace cellwave {
namespace {

using testing::ProgramPalette;

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kFrames = 64;              // frames cycled through
constexpr int kWarmUpGenerations = 100;  // waves cover the field by then

// Consecutive frames of a busy run.
const std::vector<std::array<std::uint8_t, kFrameBytes>>& BusyFrames() {
  static const auto frames = [] {
    std::vector<std::array<std::uint8_t, kFrameBytes>> list(kFrames);
    Automaton automaton;
    automaton.InitRandom(1234);
    automaton.PlaceSeeds();
    for (int g = 0; g < kWarmUpGenerations; ++g) automaton.StepGeneration();
    for (auto& frame : list) {
      automaton.StepGeneration();
      frame.fill(0);
      ShowFrame(automaton.Shown(), frame);
    }
    return list;
  }();
  return frames;
}

void BenchEncode(benchmark::State& state, ColourDepth depth, bool fullRedraw) {
  const TerminalPalette palette = ProgramPalette(depth);
  const TerminalView view = PlaceTerminalView(kColumns, kRows);
  std::vector<CellColours> shown(view.columns * view.rows, kUnknownCell);
  std::vector<CellColours> next(shown.size());
  TerminalPen pen;
  std::string out;
  std::size_t bytes = 0;
  std::size_t changed = 0;
  int frame = 0;
  for (auto _ : state) {
    if (fullRedraw) shown.assign(shown.size(), kUnknownCell);
    CellsFromFrame(BusyFrames()[frame], palette, view, next);
    out.clear();
    EncodeFrameChanges(shown, next, view, kColumns, depth, pen, out);
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    for (std::size_t i = 0; i < next.size(); ++i) changed += next[i] != shown[i];
    bytes += out.size();
    shown.swap(next);
    frame = (frame + 1) % kFrames;
    state.ResumeTiming();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["bytes/frame"] = static_cast<double>(bytes) / frames;
  state.counters["bytes/changed cell"] = static_cast<double>(bytes) / static_cast<double>(changed);
  state.counters["changed cells/frame"] = static_cast<double>(changed) / frames;
}

BENCHMARK_CAPTURE(BenchEncode, rgb_full_redraw_baseline, ColourDepth::kTrueColour, true);
BENCHMARK_CAPTURE(BenchEncode, rgb_changes, ColourDepth::kTrueColour, false);
BENCHMARK_CAPTURE(BenchEncode, c256_full_redraw_baseline, ColourDepth::k256, true);
BENCHMARK_CAPTURE(BenchEncode, c256_changes, ColourDepth::k256, false);

}  // namespace
}  // namespace cellwave

BENCHMARK_MAIN();
