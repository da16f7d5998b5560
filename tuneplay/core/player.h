#pragma once

#include <cstdint>

#include "core/delay_machine.h"
#include "core/player_platform.h"
#include "core/song_block.h"

namespace tuneplay {

// The whole program: shows the title when the block asks for it, plays the
// notes as often as the repeat fields say, and ends on a waiting key when the
// key-abort flag allows it. Returns the exit code it ended with.
std::uint8_t RunPlayer(const SongView& song, PlayerPlatform& platform, MillisecondDelay& delay);

}  // namespace tuneplay
