#pragma once

#include <cstdint>

#include "core/tick_vector.h"

namespace tuneplay {

// How long one pass of the delay's counting loop takes on the delay's
// machine: the live player's and the virtual PC's alike, so that a song
// rendered to a file keeps the very moments the live player gives it.
inline constexpr std::int64_t kLoopPassNs = 50;

// The machine the delay runs on: the user timer-tick vector, the processor's
// interrupt flag and the passes of the busy loop. Ticks arrive by themselves
// and enter the code the vector points at, never while interrupts are
// disabled.
class DelayMachine {
 public:
  virtual ~DelayMachine() = default;
  virtual std::uint16_t ReadVectorWord(VectorWord word) = 0;
  virtual void WriteVectorWord(VectorWord word, std::uint16_t value) = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
  // Makes tick code enterable at a far address.
  virtual void PlaceCode(FarPointer at, TickCode& code) = 0;
  // Continues in the code at a far address, as a chained handler's far jump
  // to the previous handler does; the caller does nothing after it.
  virtual void JumpFar(FarPointer to) = 0;
  // Runs this many passes of the delay's counting loop, one after another; a
  // tick whose moment comes during a pass is taken at that pass's end.
  virtual void LoopPasses(std::uint32_t passes) = 0;
};

// Waits a number of delay units of about 1 ms each.
class MillisecondDelay {
 public:
  virtual ~MillisecondDelay() = default;
  virtual void DelayMs(std::uint16_t units) = 0;
};

}  // namespace tuneplay
