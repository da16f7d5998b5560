#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "terminal_colour.h"

namespace cellwave::testing {

// Just enough of a terminal to read back what the encoder writes: cursor
// positioning (CUP, CUF), colours (SGR 0, 38/48 in both depths), erase display,
// synchronized-update brackets, printable UTF-8 with wrap at the right edge.
// Anything else fails the decode, so stray bytes show up in tests.
class TerminalModel {
 public:
  static constexpr std::uint32_t kDefaultColour = 0xDEFA017;

  struct Cell {
    char32_t glyph = U' ';
    std::uint32_t foreground = kDefaultColour;
    std::uint32_t background = kDefaultColour;
  };

  TerminalModel(int columns, int rows, ColourDepth depth);

  // False, with the offset of the first byte not understood, on bad input.
  bool Feed(std::string_view bytes, std::size_t* badOffset = nullptr);

  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  // The colours of the upper and lower pixel that a cell shows.
  std::uint32_t Top(int row, int column) const;
  std::uint32_t Bottom(int row, int column) const;
  int OpenUpdates() const { return openUpdates_; }

 private:
  bool ControlSequence(std::string_view parameters, char final);
  bool Colours(const std::vector<int>& values);
  void Print(char32_t glyph);

  int columns_;
  int rows_;
  ColourDepth depth_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;
  std::uint32_t foreground_ = kDefaultColour;
  std::uint32_t background_ = kDefaultColour;
  int openUpdates_ = 0;
};

}  // namespace cellwave::testing
