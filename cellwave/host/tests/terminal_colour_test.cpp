#include "terminal_colour.h"

#include <gtest/gtest.h>

namespace cellwave {
namespace {

struct NearestCase {
  std::uint32_t rgb;
  std::uint8_t index;
};

class Nearest256Test : public ::testing::TestWithParam<NearestCase> {};

TEST_P(Nearest256Test, FindsTheNearestCubeOrGreyColour) {
  EXPECT_EQ(Nearest256(GetParam().rgb), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Nearest256Test,
    ::testing::Values(NearestCase{0x000000, 16},   // black: the cube's corner
                      NearestCase{0xFFFFFF, 231},  // white: the other corner
                      NearestCase{0xFF0000, 196},  //
                      NearestCase{0x5F87AF, 67},   // an exact cube colour (1, 2, 3)
                      NearestCase{0x080808, 232},  // the darkest grey
                      NearestCase{0xEEEEEE, 255},  // the lightest grey
                      NearestCase{0x808080, 244},  // grey 128, not cube 135
                      NearestCase{0x7D7D7D, 244},  // 125: grey 128 is 3 away, cube 135 is 10
                      NearestCase{0x050505, 232},  // nearer grey 8 than black
                      NearestCase{0xFBFBFB, 231},  // 251: white beats grey 238
                      NearestCase{0x0000FB, 21},   // the palette's full blue
                      NearestCase{0xFBFB82,
                                  228},  // light yellow (251, 251, 130) -> (255, 255, 135)
                      NearestCase{0x00FB28, 46}));  // green with a little blue: (0, 255, 0)

TEST(Xterm256RgbTest, GivesTheCubeAndGreyLevels) {
  EXPECT_EQ(Xterm256Rgb(16), 0x000000u);
  EXPECT_EQ(Xterm256Rgb(67), 0x5F87AFu);
  EXPECT_EQ(Xterm256Rgb(231), 0xFFFFFFu);
  EXPECT_EQ(Xterm256Rgb(232), 0x080808u);
  EXPECT_EQ(Xterm256Rgb(255), 0xEEEEEEu);
}

TEST(TerminalColourTest, IsTheRgbValueOrItsNearestIndex) {
  EXPECT_EQ(TerminalColour(0xFBFB82, ColourDepth::kTrueColour), 0xFBFB82u);
  EXPECT_EQ(TerminalColour(0xFBFB82, ColourDepth::k256), 228u);
  EXPECT_EQ(TerminalColour(0xFF2000, ColourDepth::k16), 9u);  // bright red
  EXPECT_EQ(TerminalColour(0xFF2000, ColourDepth::k8), 1u);   // red
}

TEST(TerminalColourTest, NearestBasicColourTable) {
  struct Case {
    std::uint32_t rgb;
    std::uint8_t of16;
    std::uint8_t of8;
  };
  const Case cases[] = {
      {0x000000, 0, 0}, {0xFFFFFF, 15, 7}, {0xE0E0E0, 7, 7},  {0xA0A0A0, 8, 7},
      {0xFF2000, 9, 1}, {0xB00000, 1, 1},  {0x0000F0, 4, 4},  {0x6060FF, 12, 4},
      {0x00C800, 2, 2}, {0x40FF40, 10, 2}, {0x20F0F0, 14, 6}, {0x101010, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestBasic(c.rgb, 16), c.of16) << std::hex << c.rgb;
    EXPECT_EQ(NearestBasic(c.rgb, 8), c.of8) << std::hex << c.rgb;
  }
}

}  // namespace
}  // namespace cellwave
