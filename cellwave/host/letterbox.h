#pragma once

namespace cellwave {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The original screen showed its 320 x 200 pixels on a 4:3 tube, so each
// pixel was 1.2 times as tall as wide.
inline constexpr int kShapeWidth = 4;
inline constexpr int kShapeHeight = 3;

// Where the picture goes in a drawable of this many pixels: as large as fits
// with the 4:3 shape kept, centred, the rest left as black bars. The drawable
// is counted in real pixels, so on a HiDPI screen the picture uses all of
// them.
PixelRect LetterboxRect(int drawableWidth, int drawableHeight);

}  // namespace cellwave
