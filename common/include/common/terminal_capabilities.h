#pragma once

#include <string>
#include <string_view>

namespace terminal {

// How many colours a program may ask the terminal for.
enum class ColourDepth { kNone, k8, k16, k256, kTrueColour };

// What is known about the terminal before deciding: the environment, the
// locale's character set and what terminfo says about TERM.
struct CapabilityFacts {
  const char* term = nullptr;            // TERM, null when unset
  const char* colorterm = nullptr;       // COLORTERM, null when unset
  const char* codeset = nullptr;         // nl_langinfo(CODESET)
  bool terminfoKnown = false;            // terminfo has an entry for TERM
  int terminfoColours = -1;              // its "colors", -1 when absent
  bool terminfoAlternateScreen = false;  // it has "smcup"
};

struct Capabilities {
  ColourDepth depth = ColourDepth::kNone;
  bool utf8 = false;
  bool alternateScreen = false;
  bool controlSequences = false;  // the terminal understands ESC sequences at all
  bool operator==(const Capabilities&) const = default;
};

// The decision itself. A terminal that terminfo does not know (and "dumb",
// and an unset TERM) gets no colours and no alternate screen: nothing may be
// sent that it would print as text. Otherwise COLORTERM "truecolor" or
// "24bit" gives 24-bit colour, else terminfo's count decides (256, 16, 8,
// fewer is none). UTF-8 is the locale's character set, however spelt.
Capabilities DecideCapabilities(const CapabilityFacts& facts);

// The facts of this process (environment, locale, terminfo for the terminal
// on fd) and the decision from them. The locale must have been set
// (setlocale(LC_CTYPE, "")) for the character set to be the user's.
Capabilities ProbeCapabilities(int fd);

// The terminal as messages name it: "TERM=xterm", or "TERM unset".
std::string TermInMessages();

// A name for the depth in messages: "24-bit", "256", "16", "8", "no".
std::string_view DepthName(ColourDepth depth);

}  // namespace terminal
