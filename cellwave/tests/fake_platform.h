#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/dac.h"
#include "core/platform.h"

namespace cellwave::testing {

// A Platform for tests: it records every call in order, feeds the DAC writes
// to a Dac (and keeps them raw), holds the frame, answers KeyWaiting from a
// script and keeps a copy of the field as it stood at each KeyWaiting call.
class FakePlatform : public Platform {
 public:
  enum class Call {
    ReadTickCount,
    SetVideoMode,
    WriteDacIndex,
    WriteDacData,
    Frame,
    KeyWaiting,
    TakeKey,
    Exit
  };
  struct Event {
    Call call;
    int value;  // the mode, index, level, exit code, key or answer; else 0
  };
  struct DacWrite {
    bool isIndex;
    std::uint8_t value;
  };

  // Frame bytes before any mode switch, and (with poisonOnGraphicsMode) the
  // bytes the graphics mode leaves outside what the program writes.
  static constexpr std::uint8_t kUntouched = 0xA5;

  FakePlatform();

  // --- the script ---
  std::uint16_t tickCount = 0;
  // Answers to KeyWaiting, in turn; once used up, every answer is true.
  std::vector<bool> keyWaitingAnswers;
  // Keys TakeKey returns, in turn; once used up, 0x011B (Esc).
  std::vector<std::uint16_t> keys;
  // Fill the frame with kUntouched instead of 0 on the switch to mode 13h, so
  // that a test sees every byte the program writes afterwards.
  bool poisonOnGraphicsMode = false;

  // --- what happened ---
  std::vector<Event> events;
  std::vector<DacWrite> dacWrites;
  Dac dac;
  std::array<std::uint8_t, kFrameBytes> frame;
  // The frame's 100 x 160 field block, copied at each KeyWaiting call.
  std::vector<std::array<std::uint8_t, 16000>> shownFields;
  int keysTaken = 0;
  bool exited = false;
  int exitCode = -1;
  // Calls that came after Exit.
  int callsAfterExit = 0;

  std::uint16_t ReadTickCount() override;
  void SetVideoMode(std::uint8_t mode) override;
  void WriteDacIndex(std::uint8_t index) override;
  void WriteDacData(std::uint8_t level) override;
  std::span<std::uint8_t, kFrameBytes> Frame() override;
  bool KeyWaiting() override;
  std::uint16_t TakeKey() override;
  void Exit(std::uint8_t code) override;

  // How many calls of this kind were made.
  int Count(Call call) const;
  // The position in `events` of the first call of this kind, or -1.
  int FirstIndexOf(Call call) const;

 private:
  void Record(Call call, int value);
  std::size_t keyWaitingCalls_ = 0;
  std::size_t keyCalls_ = 0;
};

}  // namespace cellwave::testing
