#pragma once

#include <cstddef>

#include "core/bounded_text.h"

namespace versemill {

inline constexpr std::size_t kLineCapacity = 255;
using LineBuffer = BoundedText<kLineCapacity>;

// Makes the indefinite article agree with the character after it, in place:
// " a " becomes " an " before a vowel (or the end of the line), then " an "
// becomes " a " before anything else. Lower-case articles only.
void AgreeArticles(LineBuffer& line);

}  // namespace versemill
