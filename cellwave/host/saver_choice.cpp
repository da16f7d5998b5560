/*
 * Turns the arguments and the daemon's variable into one target, and decides when and with what
 * value a black run starts again. Malformed ids become a kInvalid target carrying its message, so
 * the caller needs no parsing of its own.
 */
#include "saver_choice.h"

#include <charconv>
#include <string_view>

namespace cellwave {
namespace {

bool ParseWindowId(std::string_view text, unsigned long& window) {
  int base = 10;
  // A bare "0x" is too short for this branch, stays decimal and fails below at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  // Parsing into 32 bits makes larger ids fail as out of range, even where unsigned long has 64.
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The end check refuses trailing characters, as in "12ab", which from_chars would otherwise
  // accept as 12.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return false;
  window = value;
  return true;
}

SaverTarget WindowTarget(std::string_view text, std::string_view from) {
  SaverTarget target;
  if (ParseWindowId(text, target.window)) {
    target.kind = SaverTarget::Kind::kWindow;
  } else {
    target.kind = SaverTarget::Kind::kInvalid;
    target.problem = std::string(from) + " is not a window id: \"" + std::string(text) + "\"";
  }
  return target;
}

}  // namespace

SaverTarget SaverTargetOf(std::span<const char* const> arguments, const char* saverWindow) {
  if (!arguments.empty() && arguments[0] != nullptr) {
    const std::string_view first = arguments[0];
    // The daemon's window stands in for the root window (xscreensaver runs
    // its hacks with -root and that variable).
    if ((first == "--root" || first == "-root") && saverWindow == nullptr)
      return {SaverTarget::Kind::kRoot, 0, ""};
    if (first == "--window-id" || first == "-window-id") {
      if (arguments.size() < 2 || arguments[1] == nullptr)
        return {SaverTarget::Kind::kInvalid, 0, std::string(first) + " needs a window id"};
      return WindowTarget(arguments[1], first);
    }
  }
  // Also reached by an unrecognised first argument, which is ignored here.
  if (saverWindow != nullptr) return WindowTarget(saverWindow, "XSCREENSAVER_WINDOW");
  return {};
}

bool BlackWatch::RestartDue(bool black, Clock::time_point now) {
  if (!black) {
    watching_ = false;
    return false;
  }
  if (!watching_) {
    watching_ = true;
    blackSince_ = now;
  }
  // Black first seen at 100 s gives true at 110 s; one frame that is not black in between restarts
  // the count.
  if (now - blackSince_ < kLongestBlack) return false;
  watching_ = false;
  return true;
}

std::uint16_t NextStartTick(std::uint16_t last, std::uint16_t clock) {
  // The cast wraps 65535 + 1 to 0.
  return clock != last ? clock : static_cast<std::uint16_t>(last + 1);
}

}  // namespace cellwave
