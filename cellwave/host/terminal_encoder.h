#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "terminal_cells.h"
#include "terminal_colour.h"
#include "terminal_view.h"

namespace cellwave {

inline constexpr std::uint32_t kUnknownColour = 0xFFFFFFFF;

// What the terminal is known to hold between writes: where its cursor is and
// which colours it draws with. Unknown values are -1 and kUnknownColour.
struct TerminalPen {
  int row = -1;
  int column = -1;
  std::uint32_t foreground = kUnknownColour;
  std::uint32_t background = kUnknownColour;
};

// A cell that matches no colour, so that it is drawn whatever it shows.
inline constexpr CellColours kUnknownCell{kUnknownColour, kUnknownColour};

// Appends the bytes that change the terminal from `shown` to `next` (both the
// view's cells, row by row) and updates the pen. Only changed cells are
// written; the cursor is moved only past unchanged ones, and colours are sent
// only when they differ from the pen's. Each cell is a half block, whichever
// way round needs fewer colour changes, or a blank on its background when
// both pixels match. A frame with changes is wrapped in a synchronized update so
// that terminals that know it show it whole; one without adds nothing.
void EncodeFrameChanges(std::span<const CellColours> shown, std::span<const CellColours> next,
                        const TerminalView& view, int terminalColumns, ColourDepth depth,
                        TerminalPen& pen, std::string& out);

// Where output that must stop at `cut` may end instead: at `cut` when that
// is between two characters and two escape sequences, else at the end of
// the character or sequence `cut` falls into (the terminal is never left
// inside one).
std::size_t WholeUnitEnd(std::string_view bytes, std::size_t cut);

// Appends the bytes that reset the colours, set the background to `black` and
// clear the whole terminal to it.
void EncodeClear(std::uint32_t black, ColourDepth depth, TerminalPen& pen, std::string& out);

}  // namespace cellwave
