#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace versemill::host::testing {

// A tiny terminal for the renderer's tests: an 80 x 25 grid that understands
// exactly what a terminal would do with the bytes ScreenRenderer sends (UTF-8
// or ASCII text with the right-margin wrap, CR, LF, CUP, CUF, ED 2, the
// cursor's visibility and SGR colours). Anything else is recorded as an error.
class TerminalModel {
 public:
  struct Colour {
    enum Kind { kDefault, kIndexed, kRgb } kind = kDefault;
    std::uint32_t value = 0;  // ANSI index 0-15, or 0xRRGGBB
    bool operator==(const Colour&) const = default;
  };
  struct Rendition {
    Colour foreground, background;
    bool bold = false;
    bool blink = false;
    bool operator==(const Rendition&) const = default;
  };
  struct Cell {
    char32_t glyph = U' ';
    Rendition rendition;
  };

  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  void Feed(std::string_view bytes);

  const Cell& At(int column, int row) const { return cells_[(row - 1) * kColumns + (column - 1)]; }
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  bool cursorVisible() const { return cursorVisible_; }
  const Rendition& rendition() const { return rendition_; }
  const std::vector<std::string>& errors() const { return errors_; }
  // How many times the screen scrolled (it never should).
  int scrolls() const { return scrolls_; }

 private:
  void Put(char32_t glyph);
  void LineFeed();
  void Csi(std::string_view parameters, char final);
  void Sgr(std::string_view parameters);

  std::array<Cell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  Rendition rendition_;
  std::vector<std::string> errors_;
  int scrolls_ = 0;
  std::string pending_;  // an incomplete escape sequence or UTF-8 character
};

}  // namespace versemill::host::testing
