#pragma once

#include "core/platform.h"

namespace versemill::host {

// The local time of day from the system's wall clock, with hundredths, as
// DOS function 2Ch gave it (a leap second reads as second 59).
TimeOfDay LocalTimeOfDay();

}  // namespace versemill::host
