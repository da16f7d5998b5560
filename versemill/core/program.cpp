#include "core/program.h"

#include <cstdlib>

namespace versemill {

// Placeholder until the program flow lands: ends at once.
void RunVersemill(Platform& platform) {
  platform.Exit(0);
  std::abort();  // Exit never returns; this only tells the compiler so.
}

}  // namespace versemill
