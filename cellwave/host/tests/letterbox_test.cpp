#include "letterbox.h"

#include <gtest/gtest.h>

namespace cellwave {
namespace {

struct LetterboxCase {
  int drawableWidth;
  int drawableHeight;
  PixelRect expected;
};

class LetterboxRectTest : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxRectTest, KeepsFourToThreeCentred) {
  const LetterboxCase& c = GetParam();
  EXPECT_EQ(LetterboxRect(c.drawableWidth, c.drawableHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LetterboxRectTest,
    ::testing::Values(
        LetterboxCase{960, 720, {0, 0, 960, 720}},        // the default window: exact fit
        LetterboxCase{1920, 1440, {0, 0, 1920, 1440}},    // the same window at HiDPI scale 2
        LetterboxCase{1280, 720, {160, 0, 960, 720}},     // wider: bars left and right
        LetterboxCase{2560, 1440, {320, 0, 1920, 1440}},  // the same at scale 2
        LetterboxCase{960, 1000, {0, 140, 960, 720}},     // taller: bars above and below
        LetterboxCase{1000, 1000, {0, 125, 1000, 750}},   //
        LetterboxCase{100, 100, {0, 12, 100, 75}},        // odd bar split: extra row below
        LetterboxCase{641, 480, {0, 0, 640, 480}},        // one pixel too wide: x rounds down
        LetterboxCase{322, 240, {1, 0, 320, 240}},        //
        LetterboxCase{1366, 768, {171, 0, 1024, 768}},    //
        LetterboxCase{1, 1, {0, 0, 1, 1}},                // rounded, never empty
        LetterboxCase{0, 720, {0, 0, 0, 0}},              // minimised
        LetterboxCase{960, 0, {0, 0, 0, 0}}));

}  // namespace
}  // namespace cellwave
