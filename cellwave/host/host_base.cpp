/*
 * Collects DAC writes and converts them to RGB only when asked and only after a write; the flag
 * starts set, so the first request converts too.
 */
#include "host_base.h"

#include "tick_count.h"

namespace cellwave {

std::uint16_t HostBase::ReadTickCount() { return LocalTickCount(); }

void HostBase::WriteDacIndex(std::uint8_t index) {
  dac_.WriteIndex(index);
  dacWritten_ = true;
}

void HostBase::WriteDacData(std::uint8_t level) {
  dac_.WriteData(level);
  dacWritten_ = true;
}

bool HostBase::RefreshPalette() {
  if (!dacWritten_) return false;
  palette_ = ToRgbPalette(dac_);
  dacWritten_ = false;
  return true;
}

}  // namespace cellwave
