/*
 * Runs PutsKeyInQueue over a table of SDL key codes, expecting false for modifier, lock, GUI and
 * menu keys and true for a sample of the rest.
 */
#include "window_keys.h"

#include <gtest/gtest.h>

namespace cellwave {
namespace {

struct KeyCase {
  SDL_Keycode key;
  bool queued;
};

TEST(WindowKeysTest, OnlyKeysThatFillThePcKeyboardQueueCount) {
  // Left and right keys have separate codes, so each needs its own row: one left out of the switch
  // would get true.
  const KeyCase cases[] = {
      {SDLK_LSHIFT, false},      {SDLK_RSHIFT, false},   {SDLK_LCTRL, false},
      {SDLK_RCTRL, false},       {SDLK_LALT, false},     {SDLK_RALT, false},
      {SDLK_MODE, false},        {SDLK_CAPSLOCK, false}, {SDLK_NUMLOCKCLEAR, false},
      {SDLK_SCROLLLOCK, false},  {SDLK_LGUI, false},     {SDLK_RGUI, false},
      {SDLK_APPLICATION, false}, {SDLK_MENU, false},     {SDLK_a, true},
      {SDLK_SPACE, true},        {SDLK_RETURN, true},    {SDLK_ESCAPE, true},
      {SDLK_TAB, true},          {SDLK_F1, true},        {SDLK_UP, true},
      {SDLK_KP_5, true},         {SDLK_PAUSE, true},     {SDLK_DELETE, true},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(PutsKeyInQueue(c.key), c.queued) << "key " << c.key;
  }
}

}  // namespace
}  // namespace cellwave
