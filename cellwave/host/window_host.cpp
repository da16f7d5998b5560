#include "window_host.h"

#include <cstdlib>
#include <thread>

#include "letterbox.h"
#include "window_keys.h"

namespace cellwave {

namespace {

constexpr int kDefaultWidth = 960;  // 3 times 320, and 4:3
constexpr int kDefaultHeight = 720;

// The SDL drivers for the displays the environment names. Only those: when
// they fail SDL would go on to others, such as its offscreen driver, and run
// with nothing to see, or Wayland's, which complains on stderr.
std::string DisplayDrivers() {
  std::string drivers;
  if (std::getenv("DISPLAY") != nullptr) drivers = "x11";
  if (std::getenv("WAYLAND_DISPLAY") != nullptr)
    drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(std::string& problem) {
  const std::string drivers = DisplayDrivers();
  // SDL_VIDEODRIVER in the environment still picks any driver.
  if (drivers.empty() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    problem = "DISPLAY is not set";
    return nullptr;
  }
  // Signals keep their usual meaning; only a key or closing the window is a
  // key.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!drivers.empty()) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    problem = std::string("SDL: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<WindowHost> host(new WindowHost);
  host->videoStarted_ = true;
  host->window_ = SDL_CreateWindow(
      "cellwave", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight,
      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // No vsync: the pacer sets the rate, and a display's refresh is rarely 70 Hz.
  if (host->window_ != nullptr) host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
  if (host->renderer_ != nullptr) {
    host->texture_ = SDL_CreateTexture(host->renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  }
  if (host->texture_ == nullptr) {
    problem = std::string("SDL: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetTextureScaleMode(host->texture_, SDL_ScaleModeNearest);
  return host;
}

WindowHost::~WindowHost() { Close(); }

void WindowHost::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_Quit();
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  videoStarted_ = false;
}

void WindowHost::SetVideoMode(std::uint8_t mode) {
  if (mode == kGraphicsMode) {
    ClearFrame();
    if (window_ != nullptr) SDL_ShowWindow(window_);
  } else if (mode == kTextMode) {
    Close();
  }
}

bool WindowHost::KeyWaiting() {
  HandleEvents();
  Present();
  std::this_thread::sleep_until(pacer_.Deadline());
  pacer_.NextFrame();
  HandleEvents();
  return !keys_.empty();
}

std::uint16_t WindowHost::TakeKey() {
  SDL_Event event;
  while (keys_.empty() && window_ != nullptr && SDL_WaitEvent(&event) != 0) HandleEvent(event);
  if (keys_.empty()) return 0;
  const std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void WindowHost::HandleEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

void WindowHost::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && PutsKeyInQueue(event.key.keysym.sym)) {
    keys_.push_back(static_cast<std::uint16_t>(event.key.keysym.sym));
  } else if (event.type == SDL_QUIT) {
    keys_.push_back(0);
  }
}

void WindowHost::Present() {
  if (renderer_ == nullptr) return;
  RefreshPalette();
  ExpandFrame(Frame(), Palette(), pixels_);
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenWidth * sizeof(std::uint32_t));

  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &drawableWidth, &drawableHeight);
  const PixelRect rect = LetterboxRect(drawableWidth, drawableHeight);
  const SDL_Rect destination{rect.x, rect.y, rect.width, rect.height};

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
}

}  // namespace cellwave
