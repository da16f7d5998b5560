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

// How many times the notes are played: once, or as the repeat count says
// (0 standing for 256).
int PlayCount(const SongView& song);

// The delay units a run that no key ends waits in all: each playable
// record's duration and pause, as the delay takes them, every play.
std::uint64_t DelayUnitsOfRun(const SongView& song);

}  // namespace tuneplay
