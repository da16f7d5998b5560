/*
 * Waits by counting loop passes, with the number per unit measured against the timer tick. During
 * calibration two handlers take turns in the tick vector: the first tick opens the measurement and
 * the second closes it through doneFlag_. Both pass control on to the handler found there, which
 * is put back afterwards.
 */
#include "core/delay.h"

namespace tuneplay {

Delay::Delay(DelayMachine& machine) : machine_(machine) {
  machine_.PlaceCode(kFirstTickHandler, firstTick_);
  machine_.PlaceCode(kSecondTickHandler, secondTick_);
}

void Delay::DelayMs(std::uint16_t units) {
  // Calibration comes first, so that a first call with 0 still calibrates.
  if (doneFlag_.load() != kDone) CalibrateDelay();
  if (units > kLongestWait) units = kLongestWait;
  for (; units != 0; --units) DelayUnit();
}

void Delay::DelayUnit() { machine_.LoopPasses(unitLoopCount_ == 0 ? 65536u : unitLoopCount_); }

void Delay::CalibrateDelay() {
  unitLoopCount_ = kCalibrationPasses;
  doneFlag_.store(0);
  savedVector_ = {machine_.ReadVectorWord(VectorWord::kOffset),
                  machine_.ReadVectorWord(VectorWord::kSegment)};

  // The vector's two words are written one at a time, so a tick between them would enter a mixed
  // address.
  machine_.DisableInterrupts();
  machine_.WriteVectorWord(VectorWord::kOffset, kFirstTickHandler.offset);
  machine_.WriteVectorWord(VectorWord::kSegment, kFirstTickHandler.segment);
  machine_.EnableInterrupts();

  do {
    DelayUnit();
    tickCounter_.fetch_add(1);
  } while (doneFlag_.load() != kDone);

  machine_.DisableInterrupts();
  machine_.WriteVectorWord(VectorWord::kSegment, savedVector_.segment);
  machine_.WriteVectorWord(VectorWord::kOffset, savedVector_.offset);
  machine_.EnableInterrupts();

  // With N units of 110 passes to a tick, tick / 55 is 2N passes: at 50 ns a pass N is about
  // 9,986, which gives 19,972.
  tickCounter_.store(static_cast<std::uint16_t>(tickCounter_.load() * 2));
  unitLoopCount_ = tickCounter_.load();
}

void Delay::FirstTickHandler::Enter() {
  // Both handlers lie in one segment: the offset word alone moves on.
  delay_.machine_.WriteVectorWord(VectorWord::kOffset, kSecondTickHandler.offset);
  // Drops the units counted before this tick, so that the count spans one whole period.
  delay_.tickCounter_.store(0);
  delay_.machine_.JumpFar(delay_.savedVector_);
}

void Delay::SecondTickHandler::Enter() {
  delay_.doneFlag_.store(kDone);
  delay_.machine_.JumpFar(delay_.savedVector_);
}

}  // namespace tuneplay
