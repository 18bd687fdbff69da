// One table from SDL keys to virtual key codes.
#include "platform/widgets/VirtualKeys.h"

#include <SDL.h>

namespace platform {

// Turns SDL's key and modifier values into the numbers the window's key events carry, with no
// state kept between calls. The first match wins: letters by keycode, then runs of digits, keypad
// and function keys by scancode, then letters by scancode, and last a switch for single keys.
// Keycode letters come first so that the layout decides: on a French keyboard the key in the Q
// position gives 'A', 65.
int VirtualKeyFromSdl(int32_t scancode, int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  // SDL numbers 0 after 9, so this run stops at 9 and 0 has its own case below.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return '1' + (scancode - SDL_SCANCODE_1);
  // Keypad 5 gives 97 + 4 = 101, whatever Num Lock says.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return 97 + (scancode - SDL_SCANCODE_KP_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return 112 + (scancode - SDL_SCANCODE_F1);
  // Letters on layouts whose keycodes are not Latin fall back to the key's place.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 'A' + (scancode - SDL_SCANCODE_A);
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_KP_0:
      return 96;
    case SDL_SCANCODE_BACKSPACE:
      return 8;
    case SDL_SCANCODE_TAB:
      return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 13;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      return 16;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return 17;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return 18;
    case SDL_SCANCODE_PAUSE:
      return 19;
    case SDL_SCANCODE_CAPSLOCK:
      return 20;
    case SDL_SCANCODE_ESCAPE:
      return 27;
    case SDL_SCANCODE_SPACE:
      return 32;
    case SDL_SCANCODE_PAGEUP:
      return 33;
    case SDL_SCANCODE_PAGEDOWN:
      return 34;
    case SDL_SCANCODE_END:
      return 35;
    case SDL_SCANCODE_HOME:
      return 36;
    case SDL_SCANCODE_LEFT:
      return 37;
    case SDL_SCANCODE_UP:
      return 38;
    case SDL_SCANCODE_RIGHT:
      return 39;
    case SDL_SCANCODE_DOWN:
      return 40;
    case SDL_SCANCODE_INSERT:
      return 45;
    case SDL_SCANCODE_DELETE:
      return 46;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 106;
    case SDL_SCANCODE_KP_PLUS:
      return 107;
    case SDL_SCANCODE_KP_MINUS:
      return 109;
    case SDL_SCANCODE_KP_PERIOD:
      return 110;
    case SDL_SCANCODE_KP_DIVIDE:
      return 111;
    default:
      return 0;
  }
}

// Each mask covers the left and right key, and the bits combine: Ctrl with Shift gives 2 | 1 = 3.
// Caps Lock adds nothing.
int ShiftStateFromSdl(uint16_t mod) {
  int s = 0;
  if (mod & KMOD_SHIFT) s |= kShiftMask;
  if (mod & KMOD_CTRL) s |= kCtrlMask;
  if (mod & KMOD_ALT) s |= kAltMask;
  return s;
}

}  // namespace platform
