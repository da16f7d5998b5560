/*
 * Checks the SGR sequences that AppendAttributeChange writes for PC attributes, and the choice of
 * ColourMode from a terminal's colour depth. Some tests compare the exact bytes. The last one
 * feeds them to a TerminalModel and has AttributeShown turn the model's drawing state back into a
 * PC attribute, so a sequence passes there by its effect and not its spelling. Sgr supplies the
 * bytes for both kinds, either from an unknown attribute, which needs a full sequence, or from a
 * known one, which needs only the difference.
 */
#include "host/colours.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal_model.h"

namespace versemill::host {
namespace {

using testing::TerminalModel;

std::string Sgr(std::optional<std::uint8_t> from, std::uint8_t to, ColourMode mode) {
  std::string out;
  AppendAttributeChange(out, from, to, mode);
  return out;
}

// The PC attribute a person would read off the model's drawing attribute.
std::uint8_t AttributeShown(const TerminalModel::Rendition& r, ColourMode mode) {
  // Searches the PC-to-ANSI table backwards for the low three bits and carries the bright bit
  // over: ANSI 11 has low bits 3, which is PC 6, and with the 8 gives PC 14. 0xFF means no match
  // and makes the comparison in the caller fail.
  auto pcOfAnsi = [](std::uint32_t ansi) {
    for (std::uint8_t pc = 0; pc < 8; ++pc)
      if (kPcToAnsi[pc] == (ansi & 7)) return static_cast<std::uint8_t>(pc | (ansi & 8));
    return std::uint8_t{0xFF};
  };
  auto pcOfRgb = [](std::uint32_t rgb) {
    for (std::uint8_t pc = 0; pc < 16; ++pc)
      if (kVgaPalette[pc] == rgb) return pc;
    return std::uint8_t{0xFF};
  };
  std::uint8_t foreground = 0xFF;
  std::uint8_t background = 0xFF;
  // Each mode shows intensity its own way: true colour by the RGB value, 16 colours by an index of
  // 8 or more, 8 colours by bold. Bold is therefore refused in the first two.
  if (mode == ColourMode::kTrueColour) {
    EXPECT_EQ(r.foreground.kind, TerminalModel::Colour::kRgb);
    EXPECT_EQ(r.background.kind, TerminalModel::Colour::kRgb);
    foreground = pcOfRgb(r.foreground.value);
    background = pcOfRgb(r.background.value);
    EXPECT_FALSE(r.bold);
  } else {
    EXPECT_EQ(r.foreground.kind, TerminalModel::Colour::kIndexed);
    EXPECT_EQ(r.background.kind, TerminalModel::Colour::kIndexed);
    foreground = pcOfAnsi(r.foreground.value);
    background = pcOfAnsi(r.background.value);
    if (mode == ColourMode::kAnsi8) {
      EXPECT_LT(r.foreground.value, 8u) << "8-colour terminals get no bright codes";
      if (r.bold) foreground |= 8;
    } else {
      EXPECT_FALSE(r.bold);
    }
  }
  EXPECT_LT(background, 8) << "backgrounds are 0-7";
  // Foreground 14 on background 1 gives 0x1E, and with blink 0x9E. Bit 7 is blink, which is why a
  // background has only three bits.
  return static_cast<std::uint8_t>(foreground | (background << 4) | (r.blink ? 0x80 : 0));
}

TEST(HostColourMode, ComesFromTheTerminalsDepth) {
  using terminal::ColourDepth;
  EXPECT_EQ(ColourModeFor(ColourDepth::kTrueColour), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFor(ColourDepth::k256), ColourMode::kAnsi16);
  EXPECT_EQ(ColourModeFor(ColourDepth::k16), ColourMode::kAnsi16);
  EXPECT_EQ(ColourModeFor(ColourDepth::k8), ColourMode::kAnsi8);
  EXPECT_EQ(ColourModeFor(ColourDepth::kNone), ColourMode::kAnsi8);
}

// With no known attribute the sequence starts with 0, which resets whatever was set before, and
// then names both colours even when they are the usual ones.
TEST(HostSgr, FullSequencesInEachMode) {
  struct Case {
    std::uint8_t attribute;
    ColourMode mode;
    const char* expected;
  };
  const Case cases[] = {
      {0x07, ColourMode::kTrueColour, "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
      {0x70, ColourMode::kTrueColour, "\x1b[0;38;2;0;0;0;48;2;170;170;170m"},
      {0x1E, ColourMode::kTrueColour, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
      {0x46, ColourMode::kTrueColour, "\x1b[0;38;2;170;85;0;48;2;170;0;0m"},  // brown on red
      {0xCF, ColourMode::kTrueColour, "\x1b[0;5;38;2;255;255;255;48;2;170;0;0m"},
      {0x07, ColourMode::kAnsi16, "\x1b[0;37;40m"},
      {0x70, ColourMode::kAnsi16, "\x1b[0;30;47m"},
      {0x1E, ColourMode::kAnsi16, "\x1b[0;93;44m"},
      {0x14, ColourMode::kAnsi16, "\x1b[0;31;44m"},  // PC 4 red is ANSI 1, PC 1 blue ANSI 4
      {0x84, ColourMode::kAnsi16, "\x1b[0;5;31;40m"},
      {0x07, ColourMode::kAnsi8, "\x1b[0;37;40m"},
      {0x1E, ColourMode::kAnsi8, "\x1b[0;1;33;44m"},
      {0x08, ColourMode::kAnsi8, "\x1b[0;1;30;40m"},
      {0xF9, ColourMode::kAnsi8, "\x1b[0;1;5;34;47m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sgr(std::nullopt, c.attribute, c.mode), c.expected)
        << "attribute " << int{c.attribute} << " mode " << static_cast<int>(c.mode);
}

TEST(HostSgr, PcColoursGoToTheirAnsiNumbers) {
  const char* expected[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                              "90", "94", "92", "96", "91", "95", "93", "97"};
  // Starting from 0x00 keeps the background at 0, so only a foreground parameter may appear, and
  // colour 0 must give no bytes at all.
  for (std::uint8_t colour = 0; colour < 16; ++colour)
    EXPECT_EQ(Sgr(std::uint8_t{0x00}, colour, ColourMode::kAnsi16),
              colour == 0 ? "" : std::string("\x1b[") + expected[colour] + "m");
}

TEST(HostSgr, OnlyWhatChanges) {
  EXPECT_EQ(Sgr(std::uint8_t{0x07}, 0x07, ColourMode::kTrueColour), "");
  EXPECT_EQ(Sgr(std::uint8_t{0x07}, 0x70, ColourMode::kAnsi16), "\x1b[30;47m");
  EXPECT_EQ(Sgr(std::uint8_t{0x70}, 0x74, ColourMode::kAnsi16), "\x1b[31m");
  EXPECT_EQ(Sgr(std::uint8_t{0x70}, 0x10, ColourMode::kTrueColour), "\x1b[48;2;0;0;170m");
  EXPECT_EQ(Sgr(std::uint8_t{0x07}, 0x0F, ColourMode::kAnsi8), "\x1b[1m");
  EXPECT_EQ(Sgr(std::uint8_t{0x0F}, 0x07, ColourMode::kAnsi8), "\x1b[22m");
  // Dropping bold takes 22 and leaves the colour alone, so the new foreground still has to be sent
  // with it.
  EXPECT_EQ(Sgr(std::uint8_t{0x0F}, 0x01, ColourMode::kAnsi8), "\x1b[22;34m");
  EXPECT_EQ(Sgr(std::uint8_t{0x07}, 0x87, ColourMode::kAnsi16), "\x1b[5m");
  EXPECT_EQ(Sgr(std::uint8_t{0x87}, 0x07, ColourMode::kAnsi16), "\x1b[25m");
}

TEST(HostSgr, EveryChangeShowsTheRightAttribute) {
  for (ColourMode mode : {ColourMode::kTrueColour, ColourMode::kAnsi16, ColourMode::kAnsi8}) {
    for (int to = 0; to < 256; ++to) {
      TerminalModel fresh;
      fresh.Feed(Sgr(std::nullopt, static_cast<std::uint8_t>(to), mode));
      ASSERT_EQ(AttributeShown(fresh.rendition(), mode), to);
      // Steps of 7 give 37 starting attributes, 0 to 252, that still take in each value of the low
      // and of the high four bits.
      for (int from = 0; from < 256; from += 7) {
        // A new model for each pair keeps an earlier pair's state from hiding a missing parameter.
        TerminalModel model;
        model.Feed(Sgr(std::nullopt, static_cast<std::uint8_t>(from), mode));
        model.Feed(Sgr(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), mode));
        ASSERT_EQ(AttributeShown(model.rendition(), mode), to)
            << "from " << from << " mode " << static_cast<int>(mode);
        ASSERT_TRUE(model.errors().empty());
      }
    }
  }
}

}  // namespace
}  // namespace versemill::host
