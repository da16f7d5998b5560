/*
 * Draws the frame into a window owned by another client and paces the run. Open checks the window
 * and sets up the handlers; after that KeyWaiting does the work of each frame: events, drawing,
 * the black check and the wait. Signal and X error handlers only set flags, which KeyWaiting and
 * HandleEvents turn into the end of the run. Resize rebuilds everything that depends on the
 * window's size, so Draw can rely on the image, the column table and the picture rectangle
 * matching.
 */
#include "saver_host.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace cellwave {
namespace {

// Written from a signal handler, so it has a type that may be set there; it is not reset, so a
// stop also prevents a restart.
volatile std::sig_atomic_t stopSignal = 0;

void NoteStop(int) { stopSignal = 1; }

// Errors of requests on a window that has gone (it can go between two
// events) end the run; any other is a fault of ours, reported.
bool windowError = false;

// Replaces Xlib's default handler, which would end the process. Errors arrive asynchronously, so a
// caller sees the flag for certain only after an XSync.
int NoteError(Display* display, XErrorEvent* event) {
  if (event->error_code == BadWindow || event->error_code == BadDrawable) {
    windowError = true;
    return 0;
  }
  char text[128] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "cellwave: X error: %s\n", text);
  return 0;
}

int LoseDisplay(Display*) {
  std::fputs("cellwave: the connection to the display was lost\n", stderr);
  // Xlib ends the process itself if this handler returns. _Exit skips static destructors and exit
  // handlers.
  std::_Exit(1);
}

std::string WindowName(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
  return text;
}

}  // namespace

std::unique_ptr<SaverHost> SaverHost::Open(const SaverTarget& target, std::string& problem) {
  const char* displayName = std::getenv("DISPLAY");
  if (displayName == nullptr) {
    problem = "DISPLAY is not set";
    return nullptr;
  }
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) {
    problem = std::string("cannot open the display ") + displayName;
    return nullptr;
  }
  // From here the host owns the connection, so each early return below closes it through the
  // destructor.
  std::unique_ptr<SaverHost> host(new SaverHost);
  host->display_ = display;
  XSetErrorHandler(NoteError);
  XSetIOErrorHandler(LoseDisplay);
  host->window_ =
      target.kind == SaverTarget::Kind::kRoot ? DefaultRootWindow(display) : target.window;
  XWindowAttributes attributes{};
  windowError = false;
  const Status known = XGetWindowAttributes(display, host->window_, &attributes);
  // Forces any error from the request to arrive before windowError is tested.
  XSync(display, False);
  if (known == 0 || windowError) {
    problem = "there is no window " + WindowName(host->window_);
    return nullptr;
  }
  const Visual* visual = attributes.visual;
  // Draw copies 32-bit pixels into the image without converting them, so the visual must have
  // exactly this channel layout.
  if (visual->c_class != TrueColor || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF) {
    problem = "window " + WindowName(host->window_) + " is not in 24-bit true colour";
    return nullptr;
  }
  host->visual_ = attributes.visual;
  host->depth_ = attributes.depth;
  // Only the window's own changes: its size and its end. Other clients'
  // selections (the daemon's input) are theirs.
  XSelectInput(display, host->window_, StructureNotifyMask | ExposureMask);
  // The context is made for this window, so it suits the window's depth.
  host->gc_ = XCreateGC(display, host->window_, 0, nullptr);
  host->Resize(attributes.width, attributes.height);
  struct sigaction stop {};
  stop.sa_handler = NoteStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  return host;
}

SaverHost::~SaverHost() {
  if (image_ != nullptr) {
    // XDestroyImage would otherwise free memory that belongs to the vector.
    image_->data = nullptr;  // the pixels are imagePixels_'s
    XDestroyImage(image_);
  }
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::uint16_t SaverHost::ReadTickCount() {
  const std::uint16_t clock = HostBase::ReadTickCount();
  // Only the first run takes the clock as it is; later ones must differ from the run before, or
  // they would start from the same value again.
  startTick_ = runs_ == 0 ? clock : NextStartTick(startTick_, clock);
  ++runs_;
  return startTick_;
}

void SaverHost::SetVideoMode(std::uint8_t mode) {
  if (mode == kGraphicsMode) ClearFrame();
}

// Called once per generation, this is the frame loop's body; the returned "key" is how the run is
// told to end. The order matters: events first, so that a resize is drawn at its new size, and the
// wait last, so that drawing time counts within the frame's period.
bool SaverHost::KeyWaiting() {
  HandleEvents();
  if (!windowGone_) Draw();
  const auto frame = Frame();
  // Black is judged by index 0 alone, not by the palette's colours.
  const bool black = std::all_of(frame.begin(), frame.end(), [](std::uint8_t i) { return i == 0; });
  if (blackWatch_.RestartDue(black, FramePacer::Clock::now())) restart_ = true;
  std::this_thread::sleep_until(pacer_.Deadline());
  pacer_.NextFrame();
  // Picks up a window that went during the drawing or the wait, so the run ends now instead of one
  // frame later.
  HandleEvents();
  return restart_ || windowGone_ || stopSignal != 0;
}

bool SaverHost::RestartRequested() {
  // Stopping wins over restarting when both happened in the same run.
  const bool restart = restart_ && !windowGone_ && stopSignal == 0;
  restart_ = false;
  return restart;
}

void SaverHost::HandleEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
      windowGone_ = true;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == window_) {
      // Moving a window sends this event too; only a new size needs the image rebuilt.
      if (event.xconfigure.width != width_ || event.xconfigure.height != height_)
        Resize(event.xconfigure.width, event.xconfigure.height);
    } else if (event.type == Expose) {
      clearWindow_ = true;
    }
  }
  // An error may reveal the loss before, or without, a DestroyNotify.
  if (windowError) windowGone_ = true;
}

// Also makes the first image, from Open. The old image is released before imagePixels_ is resized,
// as its data pointer would dangle after a reallocation.
void SaverHost::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  picture_ = LetterboxRect(width, height);
  clearWindow_ = true;
  if (image_ != nullptr) {
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  // With no area there is no image, and Draw then only clears the window.
  if (picture_.width <= 0 || picture_.height <= 0) return;
  imagePixels_.assign(static_cast<std::size_t>(picture_.width) * picture_.height, 0);
  image_ =
      XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                   reinterpret_cast<char*>(imagePixels_.data()),
                   static_cast<unsigned>(picture_.width), static_cast<unsigned>(picture_.height),
                   32, picture_.width * static_cast<int>(sizeof(std::uint32_t)));
  // Each window pixel shows the frame pixel its centre falls on.
  sourceColumns_.resize(static_cast<std::size_t>(picture_.width));
  // For a picture 640 wide, x = 0 and 1 give 320 / 1280 and 960 / 1280, both column 0, and x = 2
  // gives 1600 / 1280, column 1.
  for (int x = 0; x < picture_.width; ++x)
    sourceColumns_[static_cast<std::size_t>(x)] = (2 * x + 1) * kScreenWidth / (2 * picture_.width);
}

void SaverHost::Draw() {
  // Needed only after a resize or an exposure, since the picture covers its own area each frame
  // and the bars do not change.
  if (clearWindow_) {
    XSetForeground(display_, gc_, 0);
    XFillRectangle(display_, window_, gc_, 0, 0, static_cast<unsigned>(width_),
                   static_cast<unsigned>(height_));
    clearWindow_ = false;
  }
  if (image_ != nullptr) {
    RefreshPalette();
    ExpandFrame(Frame(), Palette(), pixels_);
    int lastSource = -1;
    for (int y = 0; y < picture_.height; ++y) {
      const int source = (2 * y + 1) * kScreenHeight / (2 * picture_.height);
      std::uint32_t* row = imagePixels_.data() + static_cast<std::size_t>(y) * picture_.width;
      // Enlarged pictures repeat rows: at height 400, y = 0 and 1 both come from row 0, so the
      // second is copied whole. lastSource starts at -1, so the first row is never taken for a
      // repeat.
      if (source == lastSource) {
        std::memcpy(row, row - picture_.width, picture_.width * sizeof(std::uint32_t));
        continue;
      }
      const std::uint32_t* from = pixels_.data() + source * kScreenWidth;
      for (int x = 0; x < picture_.width; ++x) row[x] = from[sourceColumns_[x]];
      lastSource = source;
    }
    XPutImage(display_, window_, gc_, image_, 0, 0, picture_.x, picture_.y,
              static_cast<unsigned>(picture_.width), static_cast<unsigned>(picture_.height));
  }
  // Waits for the server, so that frames do not pile up in the connection.
  XSync(display_, False);
}

}  // namespace cellwave
