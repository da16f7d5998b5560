#include "letterbox.h"

namespace cellwave {

namespace {

// a * b / c to the nearest integer, for the non-negative sizes used here.
int ScaleRounded(int a, int b, int c) { return (2 * a * b + c) / (2 * c); }

}  // namespace

PixelRect LetterboxRect(int drawableWidth, int drawableHeight) {
  if (drawableWidth <= 0 || drawableHeight <= 0) return {};
  PixelRect rect;
  if (drawableWidth * kShapeHeight > drawableHeight * kShapeWidth) {
    rect.height = drawableHeight;
    rect.width = ScaleRounded(drawableHeight, kShapeWidth, kShapeHeight);
  } else {
    rect.width = drawableWidth;
    rect.height = ScaleRounded(drawableWidth, kShapeHeight, kShapeWidth);
  }
  rect.x = (drawableWidth - rect.width) / 2;
  rect.y = (drawableHeight - rect.height) / 2;
  return rect;
}

}  // namespace cellwave
