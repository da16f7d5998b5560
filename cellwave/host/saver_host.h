#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_pacer.h"
#include "host_base.h"
#include "letterbox.h"
#include "saver_choice.h"

namespace cellwave {

// cellwave as a screensaver: the picture drawn into a window someone else
// made (the daemon's, or the root window), through plain Xlib so that the
// window stays theirs. The 4:3 picture is centred and scaled on black and
// follows the window's size; 70 generations a second; no keys are read (the
// daemon owns input). SIGTERM, SIGINT or the window's end stop the run,
// which then ends with exit code 0 and leaves the window as it is. A
// picture black for kLongestBlack asks for a new run with another start
// value.
class SaverHost final : public HostBase {
 public:
  // Connects to DISPLAY and takes the window; nullptr with the reason in
  // `problem` when it cannot.
  static std::unique_ptr<SaverHost> Open(const SaverTarget& target, std::string& problem);
  ~SaverHost() override;
  SaverHost(const SaverHost&) = delete;
  SaverHost& operator=(const SaverHost&) = delete;

  // The first run's value is the clock's; a new run's is another one.
  std::uint16_t ReadTickCount() override;
  // Mode 13h clears the frame; text mode leaves the window as it is.
  void SetVideoMode(std::uint8_t mode) override;
  // Draws the frame and waits out its 1/70 s; "a key" when the run is to end
  // or to start again.
  bool KeyWaiting() override;
  std::uint16_t TakeKey() override { return 0; }

  // After a run: whether it ended to start again (not to stop).
  bool RestartRequested();

 private:
  SaverHost() = default;
  void HandleEvents();
  void Resize(int width, int height);
  void Draw();

  Display* display_ = nullptr;
  Window window_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  std::vector<std::uint32_t> imagePixels_;
  std::vector<int> sourceColumns_;
  int width_ = 0;
  int height_ = 0;
  PixelRect picture_{};
  bool clearWindow_ = true;
  bool restart_ = false;
  bool windowGone_ = false;
  int runs_ = 0;
  std::uint16_t startTick_ = 0;
  std::array<std::uint32_t, kFrameBytes> pixels_{};
  FramePacer pacer_;
  BlackWatch blackWatch_;
};

}  // namespace cellwave
