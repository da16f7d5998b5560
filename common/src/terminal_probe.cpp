// Kept apart from the rest of the layer: <term.h> defines macros with
// everyday names (lines, columns, ...).
#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <cstdlib>

#include "common/terminal_capabilities.h"

namespace terminal {

Capabilities ProbeCapabilities(int fd) {
  CapabilityFacts facts;
  facts.term = std::getenv("TERM");
  facts.colorterm = std::getenv("COLORTERM");
  facts.codeset = nl_langinfo(CODESET);
  int error = 0;
  if (facts.term != nullptr && setupterm(nullptr, fd, &error) == OK) {
    facts.terminfoKnown = true;
    facts.terminfoColours = tigetnum(const_cast<char*>("colors"));
    const char* enter = tigetstr(const_cast<char*>("smcup"));
    facts.terminfoAlternateScreen = enter != nullptr && enter != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    cur_term = nullptr;
  }
  return DecideCapabilities(facts);
}

}  // namespace terminal
