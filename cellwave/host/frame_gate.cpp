/*
 * Lets a waiting picture out once, and only when the terminal is ready.
 */
#include "frame_gate.h"

namespace cellwave {

bool FrameGate::SendNow(bool terminalReady) {
  if (!waiting_ || !terminalReady) return false;
  waiting_ = false;
  return true;
}

}  // namespace cellwave
