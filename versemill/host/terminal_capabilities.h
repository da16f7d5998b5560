#pragma once

namespace versemill::host {

// The number of colours the terminal named by TERM has, from terminfo
// ("colors", as `tput colors` tells it); when terminfo doesn't know the
// terminal, a guess from the name ("256color", "16color"), else -1.
int TerminalColourCount(int ttyFd);

// Whether the character encoding of the locale (LC_CTYPE, after
// setlocale(LC_CTYPE, "")) is UTF-8.
bool LocaleIsUtf8();

}  // namespace versemill::host
