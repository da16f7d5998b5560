/*
 * Each platform call goes through Record into one event list, so a test can check the order of a
 * whole run. The calls also share state: a switch to graphics mode refills the frame, the program
 * writes to it through Frame, and KeyWaiting copies the field from it. Scripted answers and keys
 * are read by counters that only move forward.
 */
#include "tests/fake_platform.h"

#include <algorithm>
#include <cstring>

namespace cellwave::testing {

FakePlatform::FakePlatform() { frame.fill(kUntouched); }

void FakePlatform::Record(Call call, int value) {
  // Exit records itself before it sets the flag, so the first Exit is not counted here.
  if (exited) ++callsAfterExit;
  events.push_back(Event{call, value});
}

std::uint16_t FakePlatform::ReadTickCount() {
  Record(Call::ReadTickCount, tickCount);
  return tickCount;
}

void FakePlatform::SetVideoMode(std::uint8_t mode) {
  Record(Call::SetVideoMode, mode);
  if (mode == kGraphicsMode) frame.fill(poisonOnGraphicsMode ? kUntouched : std::uint8_t{0});
}

void FakePlatform::WriteDacIndex(std::uint8_t index) {
  Record(Call::WriteDacIndex, index);
  dacWrites.push_back(DacWrite{true, index});
  dac.WriteIndex(index);
}

void FakePlatform::WriteDacData(std::uint8_t level) {
  Record(Call::WriteDacData, level);
  dacWrites.push_back(DacWrite{false, level});
  dac.WriteData(level);
}

std::span<std::uint8_t, kFrameBytes> FakePlatform::Frame() {
  Record(Call::Frame, 0);
  return frame;
}

bool FakePlatform::KeyWaiting() {
  // A script that runs out answers true, so a loop polling for a key still ends.
  const bool answer =
      keyWaitingCalls_ < keyWaitingAnswers.size() ? keyWaitingAnswers[keyWaitingCalls_] : true;
  ++keyWaitingCalls_;
  Record(Call::KeyWaiting, answer ? 1 : 0);
  auto& field = shownFields.emplace_back();
  for (int y = 0; y < 100; ++y) {
    // The field starts at row 50, column 80: 320 * 50 + 80 = 16080. Its rows lie 320 bytes apart
    // in the frame but 160 in the copy.
    std::memcpy(field.data() + 160 * y, frame.data() + 16080 + 320 * y, 160);
  }
  return answer;
}

std::uint16_t FakePlatform::TakeKey() {
  const std::uint16_t key = keyCalls_ < keys.size() ? keys[keyCalls_] : std::uint16_t{0x011B};
  ++keyCalls_;
  ++keysTaken;
  Record(Call::TakeKey, key);
  return key;
}

void FakePlatform::Exit(std::uint8_t code) {
  Record(Call::Exit, code);
  exited = true;
  exitCode = code;
}

int FakePlatform::Count(Call call) const {
  return static_cast<int>(std::count_if(events.begin(), events.end(),
                                        [call](const Event& e) { return e.call == call; }));
}

int FakePlatform::FirstIndexOf(Call call) const {
  const auto it =
      std::find_if(events.begin(), events.end(), [call](const Event& e) { return e.call == call; });
  return it == events.end() ? -1 : static_cast<int>(it - events.begin());
}

}  // namespace cellwave::testing
