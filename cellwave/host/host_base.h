#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/dac.h"
#include "core/frame_pixels.h"
#include "core/platform.h"

namespace cellwave {

// What the window and the terminal provide alike: the tick count from the
// wall clock, the DAC, the frame in memory and the exit code, which the run
// leaves here for main to return.
class HostBase : public Platform {
 public:
  std::uint16_t ReadTickCount() override;
  void WriteDacIndex(std::uint8_t index) override;
  void WriteDacData(std::uint8_t level) override;
  std::span<std::uint8_t, kFrameBytes> Frame() override { return frame_; }
  void Exit(std::uint8_t code) override { exitCode_ = code; }

  int ExitCode() const { return exitCode_; }

 protected:
  // The mode switch to graphics clears the frame to index 0.
  void ClearFrame() { frame_.fill(0); }
  // Brings the RGB palette up to date with the DAC writes since the last
  // call; true if it was recomputed.
  bool RefreshPalette();
  const RgbPalette& Palette() const { return palette_; }

 private:
  Dac dac_;
  bool dacWritten_ = true;
  RgbPalette palette_{};
  std::array<std::uint8_t, kFrameBytes> frame_{};
  int exitCode_ = 0;
};

}  // namespace cellwave
