// Kept apart from the rest of the host: <term.h> defines macros with everyday
// names (lines, columns, ...).
#include "host/terminal_capabilities.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace versemill::host {

int TerminalColourCount(int ttyFd) {
  int error = 0;
  if (setupterm(nullptr, ttyFd, &error) == OK) {
    const int colours = tigetnum("colors");
    del_curterm(cur_term);
    cur_term = nullptr;
    return colours;  // -1 when the entry has no colours, -2 when not numeric
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr) return -1;
  const std::string_view name = term;
  if (name.find("256color") != std::string_view::npos) return 256;
  if (name.find("16color") != std::string_view::npos) return 16;
  return -1;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return false;
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

}  // namespace versemill::host
