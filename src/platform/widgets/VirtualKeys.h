// The desktop's virtual key codes of the flat window's key events, from SDL keys.
#pragma once
#include <cstdint>

namespace platform {

// Shift state bits of a key event.
inline constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;

// The virtual key code of an SDL key (scancode and keycode as SDL gives them), 0 for keys the
// table does not know. Letters are their upper-case codes (65..90, by keycode, so the keyboard
// layout counts); the main keyboard's digits are 48..57 and the keypad's 96..105 (by scancode);
// arrows are 37 left, 38 up, 39 right, 40 down; space 32, escape 27, return 13.
int VirtualKeyFromSdl(int32_t scancode, int32_t keycode);

// The shift state bits of SDL's modifier state.
int ShiftStateFromSdl(uint16_t mod);

}  // namespace platform
