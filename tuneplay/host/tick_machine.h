#pragma once

#include <cstdint>
#include <optional>

#include "core/delay_machine.h"
#include "core/tick_vector.h"

namespace tuneplay {

// What the host does where the program's timing can be seen, given how far
// the machine's clock is ahead of the steady clock (negative: behind) and how
// far ahead it may run there (leadNs): with a lead it sleeps only once half a
// lead more has gone by, so that a run of writes costs one wake-up.
enum class Pace {
  kSleep,     // ahead by more than 1.5 leads (or at all, with none): wait until
              // it is a lead ahead
  kOnTime,    // at or a little behind it: go on, the next waits make it up
  kLeaveOut,  // far behind (stopped, or waiting for a device): that time is left out
};
Pace PaceFor(std::int64_t aheadNs, std::int64_t leadNs = 0);

// The first tick's moment asked for by a test (TUNEPLAY_FIRST_TICK_NS: ns
// after the start, 1 to one tick period), or nothing for text that is not
// such a number or is absent.
std::optional<std::int64_t> FirstTickFromText(const char* text);

// The delay's machine on Linux. It keeps a clock of its own, which every loop
// pass moves on by kPassNs and nothing else moves, so the passes cost no
// processor time. The timer ticks every 54.925 ms on that clock, in the phase
// the steady clock (CLOCK_MONOTONIC) is in when the machine is made, as a PC's
// tick runs on from before a program starts, or at a moment given for tests
// (firstTickNs after the start); a tick is taken at the end of
// the pass its moment falls in and enters the code the user-tick vector
// points at, which at first is the BIOS's bare return.
//
// With 50 ns passes the calibration counts 9987 or 9988 units of 110 passes
// between two ticks (the unit in progress at each tick counts), inside 16
// bits when doubled, and the unit of 19,974 or 19,976 passes lasts 998.70 or
// 998.80 us: one tick / 55 (998.64 us) within 0.02 %.
//
// The steady clock is made to keep up with the machine's only where the
// program's timing shows (CatchUp: a port write, a key test or read, a
// screen write, the end). There the host sleeps while the machine is ahead
// (at a port write, only while it is more than 1.5 kLeadNs ahead), and gives
// the machine's moment to stamp a port write with. A host that fell
// behind by a little does not wait until it has caught up, so no tone is
// shortened or stretched by it; one that stood still for longer than
// kLongestCatchUpNs (stopped, or waiting for the sound device to start)
// leaves that time out. The steady clock's moment of machine time 0 stays on
// the sample grid (kSampleGridNs), so that a sound device that keeps its
// stream on it too plays the very samples of a file rendered from time 0.
class LinuxDelayMachine : public DelayMachine {
 public:
  static constexpr std::int64_t kPassNs = kLoopPassNs;
  static constexpr std::int64_t kLongestCatchUpNs = 50'000'000;
  // How far ahead of the steady clock the machine may run at a port write
  // (up to half as far again before the host sleeps). A write is stamped
  // with the machine's moment wherever the host is, and the sound device
  // places it by that stamp, so an early write sounds where it belongs; the
  // writes that start a note then go on from the key test that ended the
  // last one, and a song that tests no keys wakes the host once every 50 ms
  // rather than twice a note. Key tests and the screen are met on time.
  static constexpr std::int64_t kLeadNs = 100'000'000;

  explicit LinuxDelayMachine(std::optional<std::int64_t> firstTickNs = std::nullopt);

  std::uint16_t ReadVectorWord(VectorWord word) override { return vector_.Read(word); }
  void WriteVectorWord(VectorWord word, std::uint16_t value) override {
    vector_.Write(word, value);
  }
  void DisableInterrupts() override { ticks_.SetInterruptsEnabled(false); }
  void EnableInterrupts() override;
  void PlaceCode(FarPointer at, TickCode& code) override { vector_.Place(at, code); }
  void JumpFar(FarPointer to) override { vector_.Enter(to); }
  void LoopPasses(std::uint32_t passes) override;

  // Waits until the machine is no more than leadNs ahead of the steady
  // clock (with a lead, only once it is 1.5 leadNs ahead), or leaves out the
  // time it is far behind; gives the machine's moment on the steady clock.
  std::int64_t CatchUp(std::int64_t leadNs = 0);
  // The machine's clock: the passes run since it was made, in ns.
  std::int64_t ClockNs() const { return clockNs_; }
  // All the time left out so far.
  std::int64_t LeftOutNs() const { return leftOutNs_; }
  const BiosTickHandler& Bios() const { return bios_; }

 private:
  void TakeDueTicks();

  // The steady clock's moment of machine time 0, moved on by the time left out.
  std::int64_t originNs_;
  std::int64_t clockNs_ = 0;
  std::int64_t leftOutNs_ = 0;
  TickVector vector_;
  TimerTicks ticks_;
  BiosTickHandler bios_;
};

}  // namespace tuneplay
