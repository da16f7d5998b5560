#pragma once

#include <cstdint>

#include "core/song_block.h"

namespace tuneplay {

// Plays a song through the live player on this terminal and sound card, as
// a built tuneplay does: the title, the keys, the timing and the sound; the
// player's exit code. The last tone and pause are heard in full before it
// returns. LC_CTYPE is to be set from the environment first.
std::uint8_t PlayLive(const SongView& song);

}  // namespace tuneplay
