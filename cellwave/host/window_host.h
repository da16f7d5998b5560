#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "frame_pacer.h"
#include "host_base.h"

namespace cellwave {

// The picture in an SDL2 window: the frame scaled with crisp pixels into the
// largest 4:3 rectangle that fits, black bars around it, presented at 70 Hz.
// A key press or closing the window is a key.
class WindowHost final : public HostBase {
 public:
  // SDL video and a window not shown yet, or nullptr with what failed in
  // `problem`. Without DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER it does not
  // try, so that SDL does not take over a text console of its own accord.
  static std::unique_ptr<WindowHost> Open(std::string& problem);
  ~WindowHost() override;

  // Mode 13h clears the frame and shows the window; text mode closes it.
  void SetVideoMode(std::uint8_t mode) override;
  // Presents the frame, waits out its 1/70 s, then tells about keys.
  bool KeyWaiting() override;
  std::uint16_t TakeKey() override;

 private:
  WindowHost() = default;
  void Close();
  void HandleEvents();
  void HandleEvent(const SDL_Event& event);
  void Present();

  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::array<std::uint32_t, kFrameBytes> pixels_{};
  std::deque<std::uint16_t> keys_;
  FramePacer pacer_;
};

}  // namespace cellwave
