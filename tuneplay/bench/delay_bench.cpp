// The processor time the delay costs while the shipped song plays: its
// whole schedule (every tone and pause, with the waits the player makes at
// its port writes and key tests), once on the machine whose passes run on its
// own clock and that the host sleeps to, and once, for comparison in the
// same run, on a busy wait that spins 1 us a pass on the steady clock, as
// the delay did before. cpu_share is the processor time over the wall time;
// unit_vs_target the unit over one tick / 55; song_s the wall time.
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>
#include <vector>

#include "core/delay.h"
#include "core/song_block.h"
#include "core/tick_vector.h"
#include "host/file_bytes.h"
#include "host/steady_clock.h"
#include "host/tick_machine.h"
#include "tool/song_source.h"

namespace {

using namespace tuneplay;

std::int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Each pass spins until the steady clock reaches the previous pass's end
// plus 1 us; ticks come on the steady clock.
class BusyWaitMachine : public DelayMachine {
 public:
  BusyWaitMachine() : originNs_(SteadyNowNs()) {
    vector_.Place(BiosTickHandler::kAddress, bios_);
    vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
    vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
  }
  std::uint16_t ReadVectorWord(VectorWord word) override { return vector_.Read(word); }
  void WriteVectorWord(VectorWord word, std::uint16_t value) override {
    vector_.Write(word, value);
  }
  void DisableInterrupts() override { ticks_.SetInterruptsEnabled(false); }
  void EnableInterrupts() override { ticks_.SetInterruptsEnabled(true); }
  void PlaceCode(FarPointer at, TickCode& code) override { vector_.Place(at, code); }
  void JumpFar(FarPointer to) override { vector_.Enter(to); }
  void LoopPasses(std::uint32_t passes) override {
    for (; passes != 0; --passes) {
      deadlineNs_ += 1000;
      while (SteadyNowNs() - originNs_ < deadlineNs_) {
      }
      while (ticks_.TakeNextTick(deadlineNs_)) {
      }
    }
  }

 private:
  std::int64_t originNs_;
  std::int64_t deadlineNs_ = 0;
  TickVector vector_;
  TimerTicks ticks_{vector_, TickMomentNs(1)};
  BiosTickHandler bios_;
};

std::vector<NoteRecord> ShippedNotes() {
  std::vector<std::uint8_t> file;
  std::string why;
  if (!ReadFileBytes(SHIPPED_SONG, tool::kMostSongSourceBytes, file, why)) return {};
  const auto parsed = tool::ParseSongSource(
      std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  const SongView song(parsed.block);
  std::vector<NoteRecord> notes;
  const std::size_t start = FindNoteStart(song);
  for (std::size_t i = 0; i < song.NoteCount(); ++i) {
    notes.push_back(song.NoteAt(start + i * kNoteRecordSize));
  }
  return notes;
}

// atWrites: the catching up at a note's port writes; atKeyTest: at the key
// test that ends its tone.
template <typename Machine, typename AtWrites, typename AtKeyTest>
void PlaySchedule(benchmark::State& state, Machine& machine, AtWrites atWrites, AtKeyTest atKeyTest,
                  double passNs) {
  const std::vector<NoteRecord> notes = ShippedNotes();
  if (notes.empty()) {
    state.SkipWithError("the shipped song cannot be read");
    return;
  }
  Delay delay(machine);
  double cpuShare = 0;
  double wallS = 0;
  for (auto _ : state) {
    const std::int64_t wallStart = SteadyNowNs();
    const std::int64_t cpuStart = ThreadCpuNs();
    for (const NoteRecord& note : notes) {
      atWrites();
      delay.DelayMs(note.duration);
      atKeyTest();
      delay.DelayMs(note.pause);
    }
    atKeyTest();
    const auto wall = static_cast<double>(SteadyNowNs() - wallStart);
    cpuShare = static_cast<double>(ThreadCpuNs() - cpuStart) / wall;
    wallS = wall / 1e9;
  }
  state.counters["cpu_share"] = cpuShare;
  state.counters["song_s"] = wallS;
  state.counters["unit_vs_target"] = delay.UnitLoopCount() * passNs / (kTickPeriodNs / 55);
}

void BM_ShippedSongOnTheMachineClock(benchmark::State& state) {
  LinuxDelayMachine machine;
  PlaySchedule(
      state, machine, [&] { machine.CatchUp(LinuxDelayMachine::kLeadNs); },
      [&] { machine.CatchUp(); }, static_cast<double>(LinuxDelayMachine::kPassNs));
}

void BM_ShippedSongOnABusyWait(benchmark::State& state) {
  BusyWaitMachine machine;
  PlaySchedule(
      state, machine, [] {}, [] {}, 1000.0);
}

BENCHMARK(BM_ShippedSongOnTheMachineClock)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShippedSongOnABusyWait)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
