// The 3D game's input reader and referee: keys and mouse once a frame, routed to the console, the
// menu or the game, and the timed round rules with their stored score texts.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Input.h"
#include "platform/system/Random.h"
#include "rules/Round.h"
#include "store/SettingsStore.h"

namespace runtime {

class CameraBody;
class gCamera;

using KeyState = std::array<uint8_t, 256>;

// The keyboard and the mouse as the controls read them once a frame.
class InputDevices {
 public:
  virtual ~InputDevices() = default;
  // Keys held now, one byte per DirectInput key code (non-zero: held).
  virtual void ReadKeyboard(KeyState& state) = 0;
  // Movement since the last read and the four buttons held now.
  virtual platform::MouseState ReadMouse() = 0;
};

// The system keyboard and mouse of the host window: acquired while this lives (the mouse is then
// the game's alone: the pointer hides and every motion counts).
class SystemInput : public InputDevices {
 public:
  // Follows the window `windowId` through the events `pump` dispatches.
  SystemInput(platform::EventPump& pump, uint32_t windowId);
  ~SystemInput() override;
  void ReadKeyboard(KeyState& state) override;
  platform::MouseState ReadMouse() override;

 private:
  platform::Input keyboardAndMouse_;
};

// The overlays the controls route to. They are made after the controls in a session, so they are
// reached through this; each call goes to the overlay of the running session.
class Overlays {
 public:
  virtual ~Overlays() = default;
  virtual bool MenuVisible() = 0;
  virtual void ToggleMenu() = 0;
  virtual void MenuKeyboardState(const KeyState& state) = 0;
  virtual void MenuClick() = 0;
  virtual bool ConsoleVisible() = 0;
  virtual void ToggleConsole() = 0;
  virtual void ConsoleKeyboardState(const KeyState& state) = 0;
  virtual void AddMessage(const std::string& line) = 0;
  // A console command line, as if entered.
  virtual void Process(const std::string& line) = 0;
  virtual void FadeMessage(const std::string& text) = 0;
};

// Life: made with the session (after the console) -> ReadInput once a frame -> dropped with the
// session. The round is the record's (rules::Round) and its distances are the 3D game's
// (rules/Limits.h). The round checks run only on frames with neither the console nor the menu
// open; the clocks are time points, so they keep counting meanwhile.
class gControls {
 public:
  static constexpr const char* kPenaltyMessage =
      "Penalty clock started, run from the streets far enough to start the pitch black clock.";
  static constexpr const char* kPitchBlackMessage =
      "The pitch black clock has begun, you either return for your score or have a give up.";
  static constexpr const char* kHomeMessage =
      "Positive issue, the black movie, pushing space ships like, done.";
  static constexpr const char* kForfeitLine = "warp 0,0";
  static constexpr const char* kForfeitMessage =
      "You have forfeit your score and no longer have a legit arrival time.";
  // A running clock read a time no score can hold: the system clock was moved.
  static constexpr const char* kRefusedLine =
      "The clock of this round jumped (the system time was changed): the round is forfeit and no "
      "score is stored.";
  // Keys 1, 2 and 0 without a world to fly in.
  static constexpr const char* kNoWorldMessage =
      "No map is loaded, so there is no round to play: keys 1, 2 and 0 do nothing.";

  // DirectInput key codes of the game.
  enum Key : int {
    kEscape = 1,
    kKey1 = 2,
    kKey2 = 3,
    kKey0 = 11,
    kW = 17,
    kE = 18,
    kR = 19,
    kS = 31,
    kD = 32,
    kF = 33,
    kConsoleKey = 41,
    kSpace = 57,
  };

  // `settings`: the round state, its clocks and times, the score texts, the warp's bound and the
  // screen's size are read and written in its Record; a finished round's score text is stored
  // there at once. `clock`: the round clocks' "now"; `random`: the warp's draws. Everything
  // handed must outlive the controls.
  gControls(InputDevices& input, gCamera& camera, CameraBody& body, Overlays& overlays,
            store::SettingsStore& settings, const platform::Clock& clock, platform::Random& random);

  // The menu's pointer in screen pixels; the menu centres it when it opens.
  int16_t ScreenX = 0;
  int16_t ScreenY = 0;
  // Keep moving forward without a key (mouse button 4 flips it; E switches it off).
  bool AutoMove = false;

  // One frame: keyboard, routing, game keys and round checks, then the mouse (menu pointer, or
  // look, flippers and the camera's motion). A mouse movement beyond 16 bits raises 6.
  void ReadInput();
  // The score text of the heads-up display for the round state now.
  std::string TheScore() const;
  // Mouse look and the flippers act only after a frame with both main buttons up, once the menu
  // is closed, so the click that closed the menu does not work a flipper.
  bool LookReady() const { return Latches[kLookReady]; }
  const KeyState& Keys() const { return KeyState_; }

 private:
  enum Latch : size_t {
    kLatchEscape,
    kLatchConsole,
    kLatchMenu1,
    kLatchMenu2,
    kLookReady,
    kLatchButton4,
    kLatchKey0,
    kLatchNoWorld,
    kLatchCount
  };
  // True on the frame `down` first holds; the latch is cleared on a frame it does not.
  bool Pressed(Latch latch, bool down);
  bool Held(int key) const { return KeyState_[static_cast<size_t>(key)] != 0; }
  void GameKeys();
  void RoundCheck(float distance);
  rules::TimePoint Now() const;

  InputDevices& input_;
  gCamera& camera_;
  CameraBody& body_;
  Overlays& overlays_;
  store::SettingsRecord& settings_;
  rules::Round& round_;
  store::SettingsStore& store_;
  const platform::Clock& clock_;
  platform::Random& random_;
  KeyState KeyState_{};
  platform::MouseState MouseState_{};
  std::array<bool, kLatchCount> Latches{};
};

}  // namespace runtime
