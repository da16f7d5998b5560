#pragma once

#include <atomic>
#include <cstdint>

#include "core/delay_machine.h"
#include "core/pc_ports.h"

namespace tuneplay {

// The delay unit's nominal length, which the calibration aims at: one timer
// tick / 55.
inline constexpr double kDelayUnitSeconds = 65536.0 / kPitClockHz / 55.0;

// Counting delay whose unit is calibrated once, on the first call, against
// the timer tick: a unit is twice as many loop passes as units of 110 passes
// fit between two ticks, so it lasts one tick / 55, about 0.9986 ms.
class Delay : public MillisecondDelay {
 public:
  // Where the two tick handlers lie: one code segment, two offsets.
  static constexpr std::uint16_t kCodeSegment = 0x2000;
  static constexpr FarPointer kFirstTickHandler{0x0100, kCodeSegment};
  static constexpr FarPointer kSecondTickHandler{0x0140, kCodeSegment};
  static constexpr std::uint16_t kCalibrationPasses = 110;
  static constexpr std::uint16_t kLongestWait = 1000;

  explicit Delay(DelayMachine& machine);

  void DelayMs(std::uint16_t units) override;
  // One unit: unit-loop-count passes; a count of 0 means 65,536.
  void DelayUnit();
  void CalibrateDelay();

  std::uint16_t UnitLoopCount() const { return unitLoopCount_; }
  bool Calibrated() const { return doneFlag_.load() == kDone; }

 private:
  static constexpr std::uint8_t kDone = 0xFF;

  class FirstTickHandler : public TickCode {
   public:
    explicit FirstTickHandler(Delay& delay) : delay_(delay) {}
    void Enter() override;

   private:
    Delay& delay_;
  };
  class SecondTickHandler : public TickCode {
   public:
    explicit SecondTickHandler(Delay& delay) : delay_(delay) {}
    void Enter() override;

   private:
    Delay& delay_;
  };

  DelayMachine& machine_;
  FirstTickHandler firstTick_{*this};
  SecondTickHandler secondTick_{*this};
  std::uint16_t unitLoopCount_ = 0;
  // Shared with the tick handlers, which run asynchronously on a real host:
  // the loop reads the flag anew on every pass, and its increment of the
  // counter is one indivisible step that a handler's reset cannot split.
  std::atomic<std::uint8_t> doneFlag_{0};
  std::atomic<std::uint16_t> tickCounter_{0};
  FarPointer savedVector_{0, 0};
};

}  // namespace tuneplay
