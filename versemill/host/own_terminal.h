#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace versemill::host {

// The device number of the process's controlling terminal from the text of
// /proc/self/stat (its tty_nr field, the seventh); nullopt when the text
// cannot be read or names no terminal (0).
std::optional<dev_t> ControllingTerminalFromStat(std::string_view stat);

// Whether standard output is the controlling terminal itself: a terminal
// whose device is the one /proc/self/stat names. (The descriptor opened
// from /dev/tty reports /dev/tty's own device, 5:0, so it cannot tell.)
bool StandardOutputIsControllingTerminal();

}  // namespace versemill::host
