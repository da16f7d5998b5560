/*
 * Turns facts about the terminal into what a program may use, and words them for messages.
 * DecideCapabilities looks only at the facts it is given, so it can be tried without a terminal.
 */
#include "common/terminal_capabilities.h"

#include <strings.h>

#include <cstdlib>

namespace terminal {
namespace {

bool IsUtf8(const char* codeset) {
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

bool PromisesTrueColour(const char* colorterm) {
  return colorterm != nullptr &&
         (strcasecmp(colorterm, "truecolor") == 0 || strcasecmp(colorterm, "24bit") == 0);
}

}  // namespace

Capabilities DecideCapabilities(const CapabilityFacts& facts) {
  Capabilities result;
  // Set before the early return, because the character set comes from the locale and holds for an
  // unknown terminal too.
  result.utf8 = IsUtf8(facts.codeset);
  const std::string_view term = facts.term == nullptr ? "" : facts.term;
  if (term.empty() || term == "dumb" || !facts.terminfoKnown) return result;
  result.controlSequences = true;
  result.alternateScreen = facts.terminfoAlternateScreen;
  // COLORTERM goes before terminfo's count, so a terminal listed with 256 colours can still get
  // 24-bit. The counts are tested downwards: 88 gives k16, and -1 keeps kNone.
  if (PromisesTrueColour(facts.colorterm))
    result.depth = ColourDepth::kTrueColour;
  else if (facts.terminfoColours >= 256)
    result.depth = ColourDepth::k256;
  else if (facts.terminfoColours >= 16)
    result.depth = ColourDepth::k16;
  else if (facts.terminfoColours >= 8)
    result.depth = ColourDepth::k8;
  return result;
}

std::string TermInMessages() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? "TERM unset" : "TERM=" + std::string(term);
}

std::string_view DepthName(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kTrueColour:
      return "24-bit";
    case ColourDepth::k256:
      return "256";
    case ColourDepth::k16:
      return "16";
    case ColourDepth::k8:
      return "8";
    case ColourDepth::kNone:
      break;
  }
  return "no";
}

}  // namespace terminal
