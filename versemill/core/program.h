#pragma once

#include "core/platform.h"

namespace versemill {

// THE PROGRAM ENTRY that the host's main() calls, once, with its platform:
//
//     int main() { LinuxPlatform platform; versemill::RunVersemill(platform); }
//
// Runs versemill from its start to its end and always ends through
// platform.Exit(code): 0 after Q, 255 after a break, or the failure code of
// the word file. It never returns.
[[noreturn]] void RunVersemill(Platform& platform);

}  // namespace versemill
