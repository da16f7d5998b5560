#pragma once

#include "core/platform.h"

namespace cellwave {

// The program's run from start to end: seed from the tick count, switch
// to mode 13h, place the seeds, load the palette, then step and show until a
// key is waiting (never waiting itself), take the key, switch to text mode
// and end with exit code 0 (then return, for a platform whose Exit returns).
void Run(Platform& platform);

}  // namespace cellwave
