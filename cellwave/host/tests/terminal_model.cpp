/*
 * Feed splits the bytes into control sequences and glyphs, and both act on one shared state: the
 * cursor, the current colours and the grid of cells. ControlSequence moves the cursor, clears the
 * grid or hands colour settings to Colours, while Print stamps a glyph with whatever colours are
 * current. Top and Bottom then turn a cell back into the two pixels it shows, which is what tests
 * compare. State lasts from one Feed to the next, but a sequence or character split between two
 * calls is refused.
 */
#include "terminal_model.h"

#include <algorithm>
#include <charconv>

namespace cellwave::testing {

TerminalModel::TerminalModel(int columns, int rows, ColourDepth depth)
    : columns_(columns), rows_(rows), depth_(depth), cells_(columns * rows) {}

// The upper half block and the full block paint the top in the foreground; under any other glyph,
// a blank or a letter alike, it counts as background.
std::uint32_t TerminalModel::Top(int row, int column) const {
  const Cell& cell = At(row, column);
  if (cell.glyph == U'\u2580' || cell.glyph == U'\u2588') return cell.foreground;
  return cell.background;
}

std::uint32_t TerminalModel::Bottom(int row, int column) const {
  const Cell& cell = At(row, column);
  if (cell.glyph == U'\u2584' || cell.glyph == U'\u2588') return cell.foreground;
  return cell.background;
}

bool TerminalModel::Feed(std::string_view bytes, std::size_t* badOffset) {
  std::size_t i = 0;
  // As i moves on only after a whole unit is taken, the offset reported is where the refused unit
  // begins, not the byte inside it that was wrong.
  auto fail = [&] {
    if (badOffset != nullptr) *badOffset = i;
    return false;
  };
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return fail();
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end >= bytes.size()) return fail();
      if (!ControlSequence(bytes.substr(i + 2, end - i - 2), bytes[end])) return fail();
      i = end + 1;
    } else if (byte >= 0x20 && byte < 0x7F) {
      Print(byte);
      ++i;
    } else if (byte >= 0xE0 && byte < 0xF0 && i + 2 < bytes.size()) {
      // Three-byte UTF-8 carries 4, 6 and 6 bits: E2 96 80 gives 0x2000 + 0x580 + 0, the upper
      // half block U+2580.
      Print(static_cast<char32_t>((byte & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 |
                                  (bytes[i + 2] & 0x3F)));
      i += 3;
    } else {
      return fail();
    }
  }
  return true;
}

bool TerminalModel::ControlSequence(std::string_view parameters, char final) {
  // This comes before the number parsing, which would refuse the question mark. The count returns
  // to 0 when each opening has its close.
  if (parameters == "?2026" && (final == 'h' || final == 'l')) {
    openUpdates_ += final == 'h' ? 1 : -1;
    return true;
  }
  std::vector<int> values;
  for (std::size_t start = 0; start < parameters.size();) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    int value = 0;
    const auto [ptr, ec] =
        std::from_chars(parameters.data() + start, parameters.data() + end, value);
    if (ec != std::errc{} || ptr != parameters.data() + end) return false;
    values.push_back(value);
    start = end + 1;
  }
  auto value = [&](std::size_t k, int fallback) {
    return k < values.size() ? values[k] : fallback;
  };
  wrapPending_ = false;
  switch (final) {
    case 'H':
      if (values.size() > 2) return false;
      // Positions count from 1 and a missing one means 1, so "3;5" is row 2, column 4 and "2"
      // alone is row 1, column 0. One off the screen fails rather than being clamped.
      row_ = value(0, 1) - 1;
      column_ = value(1, 1) - 1;
      return row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_;
    case 'C':
      if (values.size() > 1) return false;
      column_ = std::min(column_ + value(0, 1), columns_ - 1);
      return true;
    case 'J':
      if (values != std::vector<int>{2}) return false;
      // Cleared cells take the current colours, so the background has to be set before the erase.
      for (Cell& cell : cells_) cell = {U' ', foreground_, background_};
      return true;
    case 'm':
      return Colours(values);
    default:
      return false;
  }
}

bool TerminalModel::Colours(const std::vector<int>& values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (values[k] == 0) {
      foreground_ = background_ = kDefaultColour;
      continue;
    }
    if (depth_ == ColourDepth::k16 || depth_ == ColourDepth::k8) {
      // 30-37 and 40-47 set a normal foreground and background, 90-97 and
      // 100-107 a bright one (not in 8 colours).
      const bool bright = values[k] >= 90;
      // Taking 60 off folds the bright codes onto the normal ones: 104 becomes 44, a background,
      // with index 4 + 8 = 12.
      const int normal = bright ? values[k] - 60 : values[k];
      if (normal < 30 || normal > 47 || normal % 10 > 7) return false;
      if (bright && depth_ == ColourDepth::k8) return false;
      (normal < 40 ? foreground_ : background_) =
          static_cast<std::uint32_t>(normal % 10 + (bright ? 8 : 0));
      continue;
    }
    if (values[k] != 38 && values[k] != 48) return false;
    std::uint32_t colour = 0;
    if (depth_ == ColourDepth::kTrueColour) {
      if (k + 4 >= values.size() || values[k + 1] != 2) return false;
      for (int c = 2; c <= 4; ++c) {
        if (values[k + c] < 0 || values[k + c] > 255) return false;
        colour = colour << 8 | static_cast<std::uint32_t>(values[k + c]);
      }
      (values[k] == 38 ? foreground_ : background_) = colour;
      // Stepping over the arguments keeps the zeros in "38;2;255;0;0" from being read as resets.
      k += 4;
    } else {
      if (k + 2 >= values.size() || values[k + 1] != 5) return false;
      if (values[k + 2] < 0 || values[k + 2] > 255) return false;
      (values[k] == 38 ? foreground_ : background_) = static_cast<std::uint32_t>(values[k + 2]);
      k += 2;
    }
  }
  return true;
}

void TerminalModel::Print(char32_t glyph) {
  // The wrap waits for the next glyph, so a full last row leaves the cursor in place. There is no
  // scrolling: on the last row a wrap goes back to that row's start.
  if (wrapPending_) {
    column_ = 0;
    row_ = std::min(row_ + 1, rows_ - 1);
    wrapPending_ = false;
  }
  cells_[row_ * columns_ + column_] = {glyph, foreground_, background_};
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

}  // namespace cellwave::testing
