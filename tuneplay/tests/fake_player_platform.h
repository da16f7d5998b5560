/*
 * Stands in for both the player's platform and its delay, so calls through either interface land
 * in one list and their relative order can be checked. Keys are queued in advance and used up by
 * reads, while the system control value follows the player's own writes.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "core/delay_machine.h"
#include "core/pc_ports.h"
#include "core/player_platform.h"

namespace tuneplay::testing {

// Records every platform call and delay of the player as one line of text,
// in the order made; keys wait in standard input from the start.
class FakePlayerPlatform : public PlayerPlatform, public MillisecondDelay {
 public:
  std::vector<std::string> calls;
  std::deque<std::uint8_t> keys;
  // Holds the last value written to kSystemControlPort, so code that reads the port, changes some
  // bits and writes it back sees its earlier writes.
  std::uint8_t systemControl = kSystemControlAtStart;

  void OutPort(std::uint16_t port, std::uint8_t value) override {
    if (port == kSystemControlPort) systemControl = value;
    Record("out %02X %02X", port, value);
  }
  std::uint8_t InPort(std::uint16_t port) override {
    Record("in %02X", port);
    return systemControl;
  }
  void BlankWindow(std::uint8_t attribute, std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                   std::uint8_t right) override {
    Record("blank %02X %d %d %d %d", attribute, top, left, bottom, right);
  }
  void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override {
    Record("cursor %d %d %d", page, row, column);
  }
  // The text ends before the first '$', or with the span if there is none. It bypasses Record,
  // whose 64-byte line would cut long text.
  void DisplayString(std::span<const std::uint8_t> text) override {
    std::string shown;
    for (const std::uint8_t byte : text) {
      if (byte == '$') break;
      shown += static_cast<char>(byte);
    }
    calls.push_back("text " + shown);
  }
  std::uint8_t InputStatus() override {
    Record("status");
    return keys.empty() ? kNoKeyWaiting : kKeyWaiting;
  }
  // Needs a queued key: front() on an empty deque is undefined, so InputStatus has to report one
  // first.
  std::uint8_t ReadCharNoEcho() override {
    Record("read");
    const std::uint8_t key = keys.front();
    keys.pop_front();
    return key;
  }
  void Terminate(std::uint8_t exitCode) override { Record("exit %d", exitCode); }
  void DelayMs(std::uint16_t units) override { Record("delay %d", units); }

  // How many tones were started (mode byte writes).
  int Tones() const {
    int tones = 0;
    for (const std::string& call : calls) tones += call == "out 43 B6";
    return tones;
  }

 private:
  // Byte and word arguments are promoted to int on the way to snprintf, which is why %d and %02X
  // fit them.
  template <typename... Args>
  void Record(const char* format, Args... args) {
    char line[64];
    std::snprintf(line, sizeof line, format, args...);
    calls.emplace_back(line);
  }
};

}  // namespace tuneplay::testing
