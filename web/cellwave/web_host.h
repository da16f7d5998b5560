#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "frame_pacer.h"
#include "host_base.h"

namespace cellwave {

// The picture on the page's canvas: each frame is handed to the page as
// RGBA pixels, then the run sleeps (giving the browser its turn) until the
// frame's 1/70 s is over. Keys and clicks arrive from the page between
// frames.
class WebHost final : public HostBase {
 public:
  // The tick count at the page's local time when the run was started.
  std::uint16_t ReadTickCount() override;
  // Mode 13h clears the frame and shows the canvas; text mode hides it.
  void SetVideoMode(std::uint8_t mode) override;
  // Hands the frame to the page, waits out its 1/70 s, then tells about keys.
  bool KeyWaiting() override;
  std::uint16_t TakeKey() override;
  void Exit(std::uint8_t code) override;

  // A key (BIOS code: scan code high, character low) from the page.
  void PressKey(std::uint16_t key) { keys_.push_back(key); }
  // A paused run shows no new generation until it goes on.
  void SetPaused(bool paused) { paused_ = paused; }

 private:
  // The generation at which a field still all black tells the page so.
  static constexpr std::uint32_t kBlackCheckGeneration = 2;
  static constexpr unsigned kPausedPollMs = 20;

  void Present();

  std::array<std::uint32_t, kFrameBytes> pixels_{};
  RgbPalette canvasPalette_{};
  std::deque<std::uint16_t> keys_;
  FramePacer pacer_;
  std::uint32_t generation_ = 0;
  std::uint16_t startValue_ = 0;
  bool paused_ = false;
};

// A palette colour (0x00RRGGBB) as the canvas holds it in memory: bytes red,
// green, blue, alpha, read as one little-endian word, opaque.
constexpr std::uint32_t CanvasPixel(std::uint32_t rgb) {
  return 0xFF000000u | (rgb & 0x0000FF00u) | ((rgb >> 16) & 0xFFu) | ((rgb & 0xFFu) << 16);
}
static_assert(CanvasPixel(0x000000) == 0xFF000000u);
static_assert(CanvasPixel(0xFF0000) == 0xFF0000FFu);
static_assert(CanvasPixel(0x00FF00) == 0xFF00FF00u);
static_assert(CanvasPixel(0x0000FF) == 0xFFFF0000u);
static_assert(CanvasPixel(0x123456) == 0xFF563412u);

}  // namespace cellwave
