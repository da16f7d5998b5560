#pragma once

#include <cstdint>
#include <limits>

#include "core/pc_ports.h"

namespace tuneplay::sound {

// Channel 2 of the PC's 8253/8254 timer and the speaker gate bits of port 61h,
// as the PC wires them: the channel counts the 1.193182 MHz clock, its gate is
// bit 0 of port 61h, and the speaker is driven by (bit 1 of port 61h) AND (the
// channel's output). The model is given port writes at positions on a time
// axis of the caller's choosing (the renderer uses samples) and tells every
// change of the speaker's level, at its exact position.
//
// What it models:
// - Port 43h: a control word for channel 2 (select bits 10) sets the access
//   (low byte, high byte, or low then high byte), the mode and BCD counting;
//   it stops the counter until a new count is written and sets the output to
//   the mode's initial level (low in mode 0, high in the others). Control words
//   for channels 0 and 1, latch and read-back commands change nothing here.
// - Port 42h: the count, loaded once its last byte is written (the high byte
//   in low-then-high access). 0 counts as 65,536 (10,000 in BCD). A count
//   written after a control word starts the counter at once when the gate is
//   open; a new count written while the counter runs takes effect at the end
//   of the current half cycle (mode 3) or period (mode 2), as on the 8254.
// - Port 61h: bit 0 is the gate, bit 1 the speaker data bit; other bits are
//   ignored. In modes 2 and 3 a closed gate stops the counter and forces the
//   output high; a rising gate edge reloads the count and starts the wave
//   afresh, so every tone that the player switches on starts at the same
//   phase: the output's high half begins at the gate-opening write.
// - Mode 3, square wave: with count N the output is high for ceil(N/2) counts
//   and low for floor(N/2) counts, a period of N counts. Mode 2, rate
//   generator: high for N-1 counts, low for 1. A count of 1, which the 8254
//   does not define for these modes, gives a steady high output.
// - Modes 0, 1, 4 and 5 (one-shot modes, which no tune uses) keep the output
//   at the level the control word set.
// - The counter starts exactly at the write that starts it, not at the next
//   clock pulse (the difference is at most 0.84 us, 0.04 of a sample).
class PcSpeaker {
 public:
  // unitsPerCount: how long one count of the 1.193182 MHz clock lasts on the
  // caller's time axis.
  explicit PcSpeaker(double unitsPerCount);

  // One port write at a position; writes come in position order. Returns the
  // change of the speaker level that it causes there: -1, 0 or +1.
  int Write(double position, std::uint16_t port, std::uint8_t value);

  // The position of the next change of the channel's output while it counts,
  // infinity when it does not.
  double NextTransition() const { return nextTransition_; }
  // Takes that change; returns the change of the speaker level: -1 or +1 when
  // the speaker data bit is set, 0 otherwise.
  int TakeTransition();

  // 1 when the speaker is driven, 0 when not.
  int Level() const { return (data_ && out_) ? 1 : 0; }
  bool Output() const { return out_; }
  bool Gate() const { return gate_; }
  bool SpeakerData() const { return data_; }
  bool Counting() const { return counting_; }
  int Mode() const { return mode_; }
  // The count last loaded, 1 to 65,536; 0 before any.
  std::uint32_t Count() const { return count_; }

 private:
  void ControlWord(std::uint8_t value);
  void CountByte(double position, std::uint8_t value);
  void CountLoaded(double position, std::uint32_t count);
  void StartWave(double position, std::uint32_t count);
  bool Periodic() const { return mode_ == 2 || mode_ == 3; }
  std::uint32_t HalfLength(bool high, std::uint32_t count) const;
  void ScheduleNext();

  static constexpr double kNever = std::numeric_limits<double>::infinity();

  double unitsPerCount_;
  // Control word state.
  int mode_ = 3;
  int access_ = 3;  // 1 low byte, 2 high byte, 3 low then high byte
  bool bcd_ = false;
  bool lowByteNext_ = true;
  std::uint8_t lowByte_ = 0;
  // Count state.
  std::uint32_t count_ = 0;
  bool waitingForCount_ = true;     // after a control word, until a count comes
  std::uint32_t pendingCount_ = 0;  // a new count for the running wave, 0 none
  // Port 61h bits and the output.
  bool gate_ = false;
  bool data_ = false;
  bool out_ = true;
  // The running wave: a stretch of constant count from segmentStart_; its
  // first half lasts firstHalf_ counts, then the halves alternate.
  bool counting_ = false;
  double segmentStart_ = 0;
  std::uint32_t segmentCount_ = 0;
  std::uint32_t firstHalf_ = 0;
  std::uint64_t transitionsTaken_ = 0;
  double nextTransition_ = kNever;
};

}  // namespace tuneplay::sound
