// Virtual key codes of the flat window's key events, from SDL keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/widgets/VirtualKeys.h"

namespace platform {
namespace {

TEST(VirtualKeysTest, GameKeysMapToTheirCodes) {
  struct {
    SDL_Scancode sc;
    SDL_Keycode kc;
    int vk;
  } cases[] = {
      {SDL_SCANCODE_UP, SDLK_UP, 38},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 37},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
      {SDL_SCANCODE_B, SDLK_b, 66},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
      {SDL_SCANCODE_1, SDLK_1, 49},
      {SDL_SCANCODE_2, SDLK_2, 50},
      {SDL_SCANCODE_0, SDLK_0, 48},
      {SDL_SCANCODE_N, SDLK_n, 78},
      {SDL_SCANCODE_M, SDLK_m, 77},
      {SDL_SCANCODE_A, SDLK_a, 65},
      {SDL_SCANCODE_Z, SDLK_z, 90},
      {SDL_SCANCODE_9, SDLK_9, 57},
      // The keypad's digits are not the game's digits.
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 96},
      {SDL_SCANCODE_KP_1, SDLK_KP_1, 97},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, 105},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
      {SDL_SCANCODE_F1, SDLK_F1, 112},
      // A French keyboard: the key of A gives keycode q; the letter counts, not the place.
      {SDL_SCANCODE_A, SDLK_q, 81},
      // Its digit row gives symbols; the key's place makes it a digit.
      {SDL_SCANCODE_2, static_cast<SDL_Keycode>(0xE9), 50},
      {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0},
  };
  for (auto& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.sc, c.kc), c.vk) << SDL_GetScancodeName(c.sc);
}

TEST(VirtualKeysTest, ShiftStateBits) {
  EXPECT_EQ(ShiftStateFromSdl(KMOD_NONE), 0);
  EXPECT_EQ(ShiftStateFromSdl(KMOD_LSHIFT), kShiftMask);
  EXPECT_EQ(ShiftStateFromSdl(KMOD_RCTRL | KMOD_LALT), kCtrlMask | kAltMask);
  EXPECT_EQ(ShiftStateFromSdl(KMOD_NUM | KMOD_CAPS), 0);
}

}  // namespace
}  // namespace platform
