// The characters the console's keys type: one per keyboard scan code, and their shifted forms.
#pragma once
#include <array>

namespace overlay {

// Scan codes (keyboard state indices) the console acts on besides the typing keys.
enum ConsoleKey : int {
  kKeyBack = 14,
  kKeyTab = 15,
  kKeyEnter = 28,
  kKeyLShift = 42,
  kKeyRShift = 54,
  kKeyCaps = 58,
  kKeyUpArrow = 200,
  kKeyPageUp = 201,
  kKeyLeftArrow = 203,
  kKeyRightArrow = 205,
  kKeyDownArrow = 208,
  kKeyPageDown = 209,
  kKeyDel = 211,
};

// The character each scan code types, '\0' for a key that types nothing. Only ASCII: the digit
// row, letters, punctuation, the space bar and the keypad (whose digits type digits).
std::array<char, 256> BuildKeyNames();

// The character typed with Shift held or Caps Lock on: the digit row's symbols, the paired
// punctuation, capitals for letters; anything else stays as it is.
char ShiftKey(char c);

}  // namespace overlay
