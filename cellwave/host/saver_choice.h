#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace cellwave {

// Where a screensaver daemon asks cellwave to draw: nowhere (cellwave opens
// its own window or uses the terminal), a window it made, or the root
// window; or a request that cannot be followed, with the reason.
struct SaverTarget {
  enum class Kind { kNone, kWindow, kRoot, kInvalid };
  Kind kind = Kind::kNone;
  unsigned long window = 0;  // the X window id, for kWindow
  std::string problem;       // for kInvalid: one line, without the program's name
  bool operator==(const SaverTarget&) const = default;
};

// From the arguments after the program's name and XSCREENSAVER_WINDOW (null
// when unset): --window-id ID or -window-id ID first; else the variable's
// window (which --root or -root then means too, as the daemon's stand-in for
// the root window); else --root or -root, the root window. An id is decimal
// or hexadecimal with 0x, not 0, below 2^32.
SaverTarget SaverTargetOf(std::span<const char* const> arguments, const char* saverWindow);

// A screensaver must never stay black: once the picture has been black this
// long in a row, the run starts again with another start value.
inline constexpr std::chrono::seconds kLongestBlack{10};

// Watches the frames shown for a picture that stays black.
class BlackWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // One frame shown at `now`; true when the picture has been black for
  // kLongestBlack (the watch then starts afresh).
  bool RestartDue(bool black, Clock::time_point now);

 private:
  bool watching_ = false;
  Clock::time_point blackSince_{};
};

// The start value of a run that starts again: the clock's when it moved on,
// else the one after the last.
std::uint16_t NextStartTick(std::uint16_t last, std::uint16_t clock);

}  // namespace cellwave
