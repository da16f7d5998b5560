#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/platform.h"
#include "host/colours.h"

namespace versemill::host {

// How the screen's character codes are shown: their code page 437 glyphs in
// UTF-8, or printable ASCII stand-ins where the locale is not UTF-8.
enum class GlyphMode { kUtf8, kAscii };

// Brings a terminal from what it shows to a TextScreen, sending only the cells
// that changed. The screen sits in the terminal's top-left 80 x 25 cells.
//
// It remembers what it last sent (every cell, the terminal's cursor, the
// drawing attribute) and assumes nothing else writes to the terminal; after
// something else did, call Invalidate() (a full repaint) or ForgetCursor().
// Cursor moves are sent only when the next changed cell is not where the
// cursor stands (the shortest of CR, CR LF, a forward move or a rewrite of a
// few unchanged cells, and an absolute move), an SGR sequence only when the
// attribute changes. The terminal's cursor is hidden while cells are written
// and shown at the program's cursor afterwards.
class ScreenRenderer {
 public:
  ScreenRenderer(ColourMode colourMode, GlyphMode glyphMode)
      : colourMode_(colourMode), glyphMode_(glyphMode) {}

  // Appends the bytes that make the terminal show `screen`, cursor included.
  // The first call (and the first after Invalidate) clears the terminal in
  // its default colours and paints every cell.
  void Render(const TextScreen& screen, std::string& out);

  // The terminal's contents are unknown (start, resize, notice shown).
  void Invalidate();
  // The terminal's cursor and drawing attribute are unknown; cells are not.
  void ForgetCursor();

  GlyphMode glyphMode() const { return glyphMode_; }

 private:
  void AppendGlyph(std::string& out, std::uint8_t character) const;
  void MoveTo(const TextScreen& screen, int column, int row, std::string& out);

  ColourMode colourMode_;
  GlyphMode glyphMode_;
  bool valid_ = false;
  std::array<Cell, kColumns * kRows> shown_{};
  // The terminal's cursor, 1-based; 0 when unknown (also after column 80,
  // where terminals differ in what the next character does).
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  std::optional<std::uint8_t> attribute_;
};

// The bytes that move the cursor to a 1-based column and row (CUP).
std::string CursorPosition(int column, int row);

}  // namespace versemill::host
