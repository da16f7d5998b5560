/*
 * Spells out the facts about a terminal as literals, passes them to DecideCapabilities and
 * compares the whole result, so the expected answers don't depend on the terminal the tests run
 * in. A second test fixes the wording of the depth names.
 */
#include "common/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace terminal {
namespace {

struct Case {
  const char* what;
  // Null stands for a variable or codeset that is not there, and -1 colours for an entry that
  // gives no number. Both are legal input and must yield an answer.
  CapabilityFacts facts;
  Capabilities expected;
};

constexpr auto kNone = ColourDepth::kNone;
constexpr auto k8 = ColourDepth::k8;
// A colour count between two depths falls to the lower one: 88 is over 16 but short of 256, so it
// gives k16.
constexpr auto k16 = ColourDepth::k16;
constexpr auto k256 = ColourDepth::k256;
// In these rows this depth comes from COLORTERM alone. An entry with 16777216 colours and no
// COLORTERM stays at k256.
constexpr auto k24 = ColourDepth::kTrueColour;

// COLORTERM can raise the depth only on a usable terminal: for "dumb", an unknown TERM or an unset
// one, "truecolor" still gives kNone. The name "dumb" matters in itself, since vt100 has the same
// colour and smcup facts yet keeps control sequences. UTF-8 follows the codeset alone, so even a
// dumb terminal can have it.
TEST(TerminalCapabilities, DecisionTable) {
  // facts: TERM, COLORTERM, codeset, terminfo known, colours, smcup
  // expected: depth, UTF-8, alternate screen, control sequences
  const std::vector<Case> cases = {
      {"xterm-256color in UTF-8",
       {"xterm-256color", nullptr, "UTF-8", true, 256, true},
       {k256, true, true, true}},
      {"COLORTERM truecolor",
       {"xterm-256color", "truecolor", "UTF-8", true, 256, true},
       {k24, true, true, true}},
      {"COLORTERM 24bit on an 8-colour entry",
       {"xterm", "24bit", "UTF-8", true, 8, true},
       {k24, true, true, true}},
      {"COLORTERM in capitals",
       {"xterm", "TrueColor", "UTF-8", true, 8, true},
       {k24, true, true, true}},
      {"COLORTERM something else",
       {"xterm", "yes", "UTF-8", true, 8, true},
       {k8, true, true, true}},
      {"plain xterm", {"xterm", nullptr, "UTF-8", true, 8, true}, {k8, true, true, true}},
      {"16 colours", {"rxvt-16color", nullptr, "UTF-8", true, 16, true}, {k16, true, true, true}},
      {"88 colours count as 16",
       {"rxvt-88color", nullptr, "UTF-8", true, 88, true},
       {k16, true, true, true}},
      {"millions of colours",
       {"xterm-direct", nullptr, "UTF-8", true, 16777216, true},
       {k256, true, true, true}},
      {"vt100: no colours, no alternate screen",
       {"vt100", nullptr, "UTF-8", true, -1, false},
       {kNone, true, false, true}},
      {"screen without an alternate screen",
       {"screen", nullptr, "UTF-8", true, 8, false},
       {k8, true, false, true}},
      {"dumb", {"dumb", nullptr, "UTF-8", true, -1, false}, {kNone, true, false, false}},
      {"dumb with COLORTERM",
       {"dumb", "truecolor", "UTF-8", true, -1, false},
       {kNone, true, false, false}},
      {"unknown TERM",
       {"no-such-terminal", "truecolor", "UTF-8", false, -1, false},
       {kNone, true, false, false}},
      {"TERM unset",
       {nullptr, "truecolor", "UTF-8", false, -1, false},
       {kNone, true, false, false}},
      {"TERM empty", {"", nullptr, "UTF-8", false, -1, false}, {kNone, true, false, false}},
      {"C locale",
       {"xterm-256color", nullptr, "ANSI_X3.4-1968", true, 256, true},
       {k256, false, true, true}},
      {"utf8 spelt short",
       {"xterm-256color", nullptr, "utf8", true, 256, true},
       {k256, true, true, true}},
      {"Latin-1 locale",
       {"xterm-256color", nullptr, "ISO-8859-1", true, 256, true},
       {k256, false, true, true}},
      {"no codeset",
       {"xterm-256color", nullptr, nullptr, true, 256, true},
       {k256, false, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideCapabilities(c.facts), c.expected) << c.what;
}

TEST(TerminalCapabilities, DepthNames) {
  // This name counts bits where "256" counts colours, and the lack of colour is the word "no"
  // instead of a zero.
  EXPECT_EQ(DepthName(ColourDepth::kTrueColour), "24-bit");
  EXPECT_EQ(DepthName(ColourDepth::k256), "256");
  EXPECT_EQ(DepthName(ColourDepth::kNone), "no");
}

}  // namespace
}  // namespace terminal
