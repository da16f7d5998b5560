/*
 * Turns port writes into a two-level speaker signal by storing the position of the next output
 * flip instead of stepping the clock. The caller mixes Write and TakeTransition in position order,
 * taking flips that are due before a write first. Both compare Level before and after and return
 * the difference. Count bytes go through CountByte and CountLoaded to StartWave, or wait in
 * pendingCount_ until a flip picks them up.
 */
#include "sound/pc_speaker.h"

namespace tuneplay::sound {

namespace {

constexpr std::uint8_t kGateBit = 0x01;
constexpr std::uint8_t kDataBit = 0x02;

// A BCD digit above 9 is taken as 9, so raw 0x1A34 gives 1934. The result is never 0, which leaves
// 0 free to mean "none" in count_ and pendingCount_.
std::uint32_t DecodeCount(std::uint32_t raw, bool bcd) {
  if (!bcd) {
    return raw == 0 ? 65536u : raw;
  }
  std::uint32_t value = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    std::uint32_t digit = (raw >> shift) & 0xF;
    value = value * 10 + (digit > 9 ? 9 : digit);
  }
  return value == 0 ? 10000u : value;
}

}  // namespace

PcSpeaker::PcSpeaker(double unitsPerCount) : unitsPerCount_(unitsPerCount) {}

int PcSpeaker::Write(double position, std::uint16_t port, std::uint8_t value) {
  const int before = Level();
  switch (port) {
    case kPitCommandPort:
      if ((value >> 6) == 2) {
        ControlWord(value);
      }
      break;
    case kPitChannel2Port:
      CountByte(position, value);
      break;
    case kSystemControlPort: {
      const bool gate = (value & kGateBit) != 0;
      data_ = (value & kDataBit) != 0;
      if (gate != gate_) {
        gate_ = gate;
        // After a control word count_ still holds the old value, so a rising gate starts nothing
        // until a new count clears waitingForCount_.
        if (Periodic()) {
          if (!gate_) {
            // A closed gate stops the counter; the output goes high at once.
            counting_ = false;
            out_ = true;
            nextTransition_ = kNever;
          } else if (!waitingForCount_ && count_ != 0) {
            // A rising gate reloads the count: the wave starts afresh.
            StartWave(position, count_);
          }
        }
      }
      break;
    }
    default:
      break;
  }
  return Level() - before;
}

void PcSpeaker::ControlWord(std::uint8_t value) {
  const int access = (value >> 4) & 3;
  if (access == 0) {
    return;  // counter latch command: nothing that the output sees
  }
  access_ = access;
  int mode = (value >> 1) & 7;
  if (mode >= 6) {
    mode -= 4;  // 110 and 111 are modes 2 and 3
  }
  mode_ = mode;
  bcd_ = (value & 1) != 0;
  // A control word between the two count bytes drops the low byte already received.
  lowByteNext_ = true;
  waitingForCount_ = true;
  pendingCount_ = 0;
  counting_ = false;
  nextTransition_ = kNever;
  out_ = mode_ != 0;
}

void PcSpeaker::CountByte(double position, std::uint8_t value) {
  switch (access_) {
    case 1:
      CountLoaded(position, DecodeCount(value, bcd_));
      break;
    case 2:
      CountLoaded(position, DecodeCount(std::uint32_t{value} << 8, bcd_));
      break;
    default:
      if (lowByteNext_) {
        lowByte_ = value;
        lowByteNext_ = false;
      } else {
        lowByteNext_ = true;
        CountLoaded(position, DecodeCount(lowByte_ | (std::uint32_t{value} << 8), bcd_));
      }
      break;
  }
}

void PcSpeaker::CountLoaded(double position, std::uint32_t count) {
  count_ = count;
  if (!Periodic()) {
    waitingForCount_ = false;
    return;
  }
  if (waitingForCount_) {
    waitingForCount_ = false;
    // With the gate closed the count stays in count_, and Write starts the wave from it when the
    // gate rises.
    if (gate_) {
      StartWave(position, count);
    }
  } else if (counting_) {
    pendingCount_ = count;
  }
}

std::uint32_t PcSpeaker::HalfLength(bool high, std::uint32_t count) const {
  if (mode_ == 2) {
    return high ? count - 1 : 1;
  }
  return high ? (count + 1) / 2 : count / 2;
}

void PcSpeaker::StartWave(double position, std::uint32_t count) {
  out_ = true;
  pendingCount_ = 0;
  segmentStart_ = position;
  segmentCount_ = count;
  transitionsTaken_ = 0;
  counting_ = count >= 2;  // a count of 1 holds the output high
  firstHalf_ = HalfLength(true, count);
  ScheduleNext();
}

void PcSpeaker::ScheduleNext() {
  if (!counting_) {
    nextTransition_ = kNever;
    return;
  }
  // Each flip is computed from the segment's start with a whole-number offset, so rounding does
  // not build up. With a count of 5 and a first half of 3, the flips lie 3, 5, 8 and 10 counts
  // after the start.
  const std::uint64_t j = transitionsTaken_ + 1;
  const std::uint64_t offset = (j / 2) * segmentCount_ + (j % 2) * firstHalf_;
  nextTransition_ = segmentStart_ + static_cast<double>(offset) * unitsPerCount_;
}

int PcSpeaker::TakeTransition() {
  if (!counting_) {
    return 0;
  }
  const int before = Level();
  const double at = nextTransition_;
  out_ = !out_;
  ++transitionsTaken_;
  // A new count takes over at the end of a half cycle in mode 3, at the end
  // of the period (the output going high again) in mode 2.
  if (pendingCount_ != 0 && (mode_ == 3 || out_)) {
    const std::uint32_t count = pendingCount_;
    pendingCount_ = 0;
    segmentStart_ = at;
    segmentCount_ = count;
    transitionsTaken_ = 0;
    // In mode 3 the new segment may begin with its low half: a count of 5 taken as the output
    // falls gives a first half of 2.
    firstHalf_ = HalfLength(out_, count);
    // A count of 1 would have a low half of length 0, so the output is held high instead.
    if (count < 2) {
      counting_ = false;
      out_ = true;
    }
  }
  ScheduleNext();
  return Level() - before;
}

}  // namespace tuneplay::sound
