#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/pc_ports.h"

// The user timer-tick interrupt of a PC, emulated: the vector (a far address
// of two 16-bit words), the code it may point at, and the tick's timing. The
// virtual machine and the Linux host both keep one.
namespace tuneplay {

// The timer's clock divided by 65,536: one tick every 54.925 ms.
inline constexpr double kTickPeriodNs = 65536.0 * 1e9 / kPitClockHz;

// The moment of tick k, counted from the moment of tick 0, in whole ns.
std::int64_t TickMomentNs(std::int64_t k);

struct FarPointer {
  std::uint16_t offset;
  std::uint16_t segment;
  bool operator==(const FarPointer&) const = default;
};

enum class VectorWord { kOffset, kSegment };

// Code that a tick can enter through the vector. It runs with interrupts off.
class TickCode {
 public:
  virtual ~TickCode() = default;
  virtual void Enter() = 0;
};

class TickVector {
 public:
  std::uint16_t Read(VectorWord word) const;
  void Write(VectorWord word, std::uint16_t value);
  FarPointer Current() const;

  // Makes code enterable at a far address, as loading a program would.
  void Place(FarPointer at, TickCode& code);
  // Runs the code placed at this address; where none is placed, returns at
  // once, as the interrupt return a PC keeps there would.
  void Enter(FarPointer at);
  // One tick: enters the code the vector points at.
  void EnterCurrent() { Enter(Current()); }

 private:
  struct PlacedCode {
    FarPointer at;
    TickCode* code;
  };
  // The words are read by a tick while the program may be writing them.
  std::atomic<std::uint16_t> offset_{0};
  std::atomic<std::uint16_t> segment_{0};
  std::array<PlacedCode, 4> placed_{};
  std::size_t placedCount_ = 0;
};

// The timer's ticks, every 54.925 ms from the first, and the processor's
// interrupt flag that holds them back: a tick whose moment has come is taken
// at the next chance with interrupts on, and its handler runs with them off.
class TimerTicks {
 public:
  TimerTicks(TickVector& vector, std::int64_t firstTickNs)
      : vector_(vector), firstTickNs_(firstTickNs) {}

  bool InterruptsEnabled() const { return interruptsEnabled_; }
  void SetInterruptsEnabled(bool enabled) { interruptsEnabled_ = enabled; }

  // Takes the next tick if its moment is not after timeNs and interrupts are
  // on; gives the address it entered then.
  std::optional<FarPointer> TakeNextTick(std::int64_t timeNs);

  // Of count passes of passNs each from clockNs: how many run before a tick
  // must be taken, the pass the next tick's moment falls in included (all of
  // them while interrupts are off or no tick falls in them).
  std::int64_t PassesBeforeTick(std::int64_t clockNs, std::int64_t passNs,
                                std::int64_t count) const;

 private:
  TickVector& vector_;
  std::int64_t firstTickNs_;
  std::int64_t nextTick_ = 0;
  bool interruptsEnabled_ = true;
};

// Runs count passes of passNs each on a machine's clock: the clock moves on
// by one pass a pass, and takeTicks() is called at the end of every pass a
// tick's moment falls in. The passes in between cost nothing.
template <typename TakeTicks>
void RunPasses(const TimerTicks& ticks, std::int64_t& clockNs, std::int64_t passNs,
               std::int64_t count, TakeTicks takeTicks) {
  while (count > 0) {
    const std::int64_t run = ticks.PassesBeforeTick(clockNs, passNs, count);
    clockNs += run * passNs;
    count -= run;
    takeTicks();
  }
}

// What the BIOS keeps behind the user tick: nothing but a return. It counts
// its calls so that a test can see the chain reach it.
class BiosTickHandler : public TickCode {
 public:
  static constexpr FarPointer kAddress{0xFF53, 0xF000};
  void Enter() override { calls_.fetch_add(1); }
  int Calls() const { return calls_.load(); }

 private:
  std::atomic<int> calls_{0};
};

}  // namespace tuneplay
