#pragma once

#include <SDL_keycode.h>

namespace cellwave {

// Whether a key pressed in the window is a key press the program sees. On a
// PC the modifier and lock keys (Shift, Ctrl, Alt, AltGr, Caps, Num and
// Scroll Lock) and the Windows and Menu keys put nothing in the keyboard
// queue, so pressing one alone, as Alt-Tab does, must not end the run.
bool PutsKeyInQueue(SDL_Keycode key);

}  // namespace cellwave
