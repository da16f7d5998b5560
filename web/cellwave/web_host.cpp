#include "web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "tick_count.h"

// The page's side (cellwave.js): the canvas shown or hidden, a frame drawn,
// the end of the run.
EM_JS(void, PageShowCanvas, (int shown), { Module.page.showCanvas(Boolean(shown)); });
EM_JS(void, PageDrawFrame, (const void* pixels, int bytes, unsigned generation),
      { Module.page.drawFrame(HEAPU8.subarray(pixels, pixels + bytes), generation); });
EM_JS(void, PageExit, (int code), { Module.page.exit(code); });
EM_JS(double, PageStartMicroseconds, (), { return Module.page.startMicroseconds; });
EM_JS(void, PageBlackStart, (int startValue), { Module.page.blackStart(startValue); });

namespace cellwave {
namespace {

// Sleeps at least until `deadline`; the browser runs its tasks meanwhile.
void SleepUntil(FramePacer::Clock::time_point deadline) {
  const auto left = deadline - FramePacer::Clock::now();
  if (left <= FramePacer::Clock::duration::zero()) {
    emscripten_sleep(0);
    return;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  emscripten_sleep(static_cast<unsigned>(ms));
}

}  // namespace

std::uint16_t WebHost::ReadTickCount() {
  const auto micros = static_cast<std::int64_t>(PageStartMicroseconds());
  startValue_ = static_cast<std::uint16_t>(TicksSinceMidnight(micros) & 0xFFFF);
  return startValue_;
}

void WebHost::SetVideoMode(std::uint8_t mode) {
  if (mode == kGraphicsMode) ClearFrame();
  PageShowCanvas(mode == kGraphicsMode);
}

void WebHost::Present() {
  if (RefreshPalette()) {
    std::transform(Palette().begin(), Palette().end(), canvasPalette_.begin(), CanvasPixel);
  }
  ExpandFrame(Frame(), canvasPalette_, pixels_);
  PageDrawFrame(pixels_.data(), static_cast<int>(sizeof pixels_), ++generation_);
  // A start value whose seeds all die leaves the field black from the first
  // step on; any other keeps cells alive for hundreds of generations.
  if (generation_ == kBlackCheckGeneration &&
      std::all_of(Frame().begin(), Frame().end(), [](std::uint8_t cell) { return cell == 0; })) {
    PageBlackStart(startValue_);
  }
}

bool WebHost::KeyWaiting() {
  while (paused_) emscripten_sleep(kPausedPollMs);
  Present();
  SleepUntil(pacer_.Deadline());
  pacer_.NextFrame();
  return !keys_.empty();
}

std::uint16_t WebHost::TakeKey() {
  while (keys_.empty()) emscripten_sleep(10);
  const std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void WebHost::Exit(std::uint8_t code) {
  HostBase::Exit(code);
  PageExit(code);
}

}  // namespace cellwave
