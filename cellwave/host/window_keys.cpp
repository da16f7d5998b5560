/*
 * Decides by exclusion: the switch lists the key codes that give false, and a code it does not
 * name gives true.
 */
#include "window_keys.h"

namespace cellwave {

bool PutsKeyInQueue(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_APPLICATION:
    case SDLK_MENU:
      return false;
    default:
      return true;
  }
}

}  // namespace cellwave
