#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace web {

// The 80 x 25 text screen's characters (cells of character and attribute)
// as UTF-8 lines, one per row with its trailing blanks cut, each ended by a
// line feed: what a screen reader is given to read of the screen.
std::string ScreenText(std::span<const std::uint8_t, 4000> cells);

}  // namespace web
