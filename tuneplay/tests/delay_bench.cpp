// The delay on this machine's real clock: what the calibration counts, and
// how long a unit then lasts against its target of one tick / 55, with the
// processor idle and with every other core busy (its clock speed changes
// under load). unit_vs_target is the measured unit over one tick / 55; the
// tick comes from the same steady clock the measurement reads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/delay.h"
#include "core/tick_vector.h"
#include "host/steady_clock.h"
#include "host/tick_machine.h"

namespace {

using namespace tuneplay;

// Keeps the other cores busy while it lives.
class Load {
 public:
  explicit Load(int threads) {
    for (int i = 0; i < threads; ++i) {
      workers_.emplace_back([this] {
        volatile unsigned sink = 0;
        while (!stop_.load(std::memory_order_relaxed)) sink = sink + 1;
      });
    }
  }
  ~Load() {
    stop_ = true;
    for (auto& worker : workers_) worker.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

// Half the cores busy: enough to move the processor's clock speed (turbo
// gives way as more cores run), without taking the delay's own core away.
int OtherCores() { return static_cast<int>(std::thread::hardware_concurrency()) / 2; }

// Arguments: load while calibrating (0/1), load while waiting (0/1).
void BM_DelayMs1000(benchmark::State& state) {
  LinuxDelayMachine machine;
  Delay delay(machine);
  {
    Load load(state.range(0) != 0 ? OtherCores() : 0);
    delay.DelayMs(0);
  }
  Load load(state.range(1) != 0 ? OtherCores() : 0);
  double measuredNs = 0;
  for (auto _ : state) {
    const std::int64_t start = SteadyNowNs();
    delay.DelayMs(1000);
    const std::int64_t elapsed = SteadyNowNs() - start;
    state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
    measuredNs += static_cast<double>(elapsed);
  }
  const double unitNs = measuredNs / static_cast<double>(state.iterations()) / 1000;
  state.counters["tick_counter"] = delay.UnitLoopCount() / 2;
  state.counters["unit_us"] = unitNs / 1000;
  state.counters["unit_vs_target"] = unitNs / (kTickPeriodNs / 55);
}

BENCHMARK(BM_DelayMs1000)
    ->ArgNames({"calibrate_loaded", "wait_loaded"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
