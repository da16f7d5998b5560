#pragma once

#include <string_view>

namespace terminal {

// Writes every byte, going on after a signal (EINTR) and after a partial
// write; false when the descriptor takes no more (closed, hung up, full and
// non-blocking). Only calls write(), so signal handlers may use it too.
bool WriteFully(int fd, std::string_view bytes);

}  // namespace terminal
