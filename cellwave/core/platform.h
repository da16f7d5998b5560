#pragma once

#include <cstdint>
#include <span>

namespace cellwave {

// Size of the 320 x 200 graphics mode's frame: one palette index per pixel.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kFrameBytes = kScreenWidth * kScreenHeight;

inline constexpr std::uint8_t kGraphicsMode = 0x13;
inline constexpr std::uint8_t kTextMode = 0x03;

// The few machine services the program uses. A PC provided them through its
// BIOS, VGA and DOS; the Linux hosts and the test fake provide them here.
class Platform {
 public:
  virtual ~Platform() = default;

  // Low 16 bits of the timer tick count since midnight, about 18.2 a second.
  virtual std::uint16_t ReadTickCount() = 0;
  // kGraphicsMode clears the frame to index 0; kTextMode leaves the picture.
  virtual void SetVideoMode(std::uint8_t mode) = 0;
  // The palette ports: an index, then red, green and blue levels (0-63); the
  // index moves on by itself after every third level.
  virtual void WriteDacIndex(std::uint8_t index) = 0;
  virtual void WriteDacData(std::uint8_t level) = 0;
  // The frame on display, row by row; writes show up without further calls.
  virtual std::span<std::uint8_t, kFrameBytes> Frame() = 0;
  // Whether a key is waiting, without taking it. The host shows the frame
  // here, and may pace the loop to its display's rate.
  virtual bool KeyWaiting() = 0;
  // Takes the next key; waits for one if none is waiting.
  virtual std::uint16_t TakeKey() = 0;
  // Ends the program with this exit code. A fake may return; the run then
  // returns too.
  virtual void Exit(std::uint8_t code) = 0;
};

}  // namespace cellwave
