// The time of cellwave's generation step, the one StepGeneration picks on
// the machine it runs on (AVX2 on a PC that has it; SSE2 on WebAssembly
// SIMD; the portable step on plain WebAssembly), on a field in full motion.
// Built natively and with Emscripten from this one source; step_speed.py
// runs the builds side by side and prints their ratios. Prints one line:
//   <variant> <nanoseconds per generation>
#include <chrono>
#include <cstdio>

#include "core/cell_area.h"
#include "core/step.h"

namespace {

constexpr std::uint16_t kStartValue = 1234;
constexpr int kWarmUpGenerations = 100;  // waves cover the field by then
constexpr int kRounds = 7;
constexpr int kGenerationsPerRound = 2000;

}  // namespace

int main() {
  cellwave::Automaton automaton;
  automaton.InitRandom(kStartValue);
  automaton.PlaceSeeds();
  for (int g = 0; g < kWarmUpGenerations; ++g) automaton.StepGeneration();
  const cellwave::CellArea busy = automaton.Cells();
  // The fastest round: the one least disturbed by the rest of the machine.
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    cellwave::CellArea area = busy;
    const auto start = std::chrono::steady_clock::now();
    for (int g = 0; g < kGenerationsPerRound; ++g) cellwave::StepGeneration(area);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    // The field's first byte depends on every step: the steps cannot be left out.
    if (area.bytes[0] == 0xFF) std::puts("");
    if (took.count() / kGenerationsPerRound < best) best = took.count() / kGenerationsPerRound;
  }
  std::printf("%s %.0f\n", cellwave::StepVariantName(), best);
  return 0;
}
