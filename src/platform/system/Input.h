// Keyboard and mouse of the 3D game: a 256-byte key state by DirectInput key code, mouse movement.
#pragma once
#include <array>
#include <cstdint>

#include "platform/system/EventSink.h"

namespace platform {

// DirectInput key codes the game names (the full table maps every SDL scancode that has one).
enum KeyCode : int {
  kKeyEscape = 1,
  kKey1 = 2,  // digits 1..9 are 2..10, 0 is 11
  kKey0 = 11,
  kKeyBackspace = 14,
  kKeyReturn = 28,
  kKeyLeftShift = 42,
  kKeyGrave = 41,
  kKeyRightShift = 54,
  kKeySpace = 57,
  kKeyCapsLock = 58,
  kKeyUp = 200,
  kKeyLeft = 203,
  kKeyRight = 205,
  kKeyDown = 208,
  kKeyDelete = 211,
};

// Mouse movement since the last read (x right, y down, z: 120 per wheel notch away from the
// user) and four buttons (left, right, middle, first side button); 0x80 = held.
struct MouseState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  std::array<uint8_t, 4> buttons{};
};

class Input : public EventSink {
 public:
  // Follows the keyboard and mouse events of the window `windowId` (0: events of any window)
  // that `pump` dispatches.
  explicit Input(EventPump& pump, uint32_t windowId = 0);
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Acquire turns on relative mouse mode (the pointer hides and every motion counts); Unacquire
  // gives the pointer back. Unacquired devices read as all up and no movement.
  void Acquire();
  void Unacquire();

  // Keys held now: byte = 0x80 when down, else 0. Events arrive through the event pump.
  void GetDeviceStateKeyboard(std::array<uint8_t, 256>& state) const;
  // Movement since the previous read (then reset) and the buttons held now.
  MouseState GetDeviceStateMouse();

  // The DirectInput key code of an SDL scancode, 0 when it has none.
  static int KeyCodeOfScancode(int scancode);

  uint32_t SinkWindowId() const override { return windowId_; }
  void HandleEvent(const SDL_Event& e) override;

 private:
  uint32_t windowId_;
  bool acquired_ = false;
  std::array<uint8_t, 256> keys_{};
  MouseState mouse_{};
};

}  // namespace platform
