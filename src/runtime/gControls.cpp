// The input reader and referee of the 3D game.
#include "runtime/gControls.h"

#include <algorithm>

#include "platform/scene/Types.h"
#include "platform/system/Clock.h"
#include "platform/system/Random.h"
#include "platform/toolkit/Numbers.h"
#include "rules/Warp.h"
#include "runtime/gCamera.h"
#include "runtime/gPlayer.h"
#include "world/Vector.h"
#include "world/gBrush.h"

namespace runtime {

SystemInput::SystemInput(platform::EventPump& pump, uint32_t windowId)
    : keyboardAndMouse_(pump, windowId) {
  keyboardAndMouse_.Acquire();
}

SystemInput::~SystemInput() { keyboardAndMouse_.Unacquire(); }

void SystemInput::ReadKeyboard(KeyState& state) { keyboardAndMouse_.GetDeviceStateKeyboard(state); }

platform::MouseState SystemInput::ReadMouse() { return keyboardAndMouse_.GetDeviceStateMouse(); }

gControls::gControls(InputDevices& input, gCamera& camera, CameraBody& body, Overlays& overlays,
                     store::SettingsStore& settings, const platform::Clock& clock,
                     platform::Random& random)
    : input_(input),
      camera_(camera),
      body_(body),
      overlays_(overlays),
      settings_(settings.Record),
      store_(settings),
      clock_(clock),
      random_(random) {}

bool gControls::Pressed(Latch latch, bool down) {
  if (!down) {
    Latches[latch] = false;
    return false;
  }
  if (Latches[latch]) return false;
  Latches[latch] = true;
  return true;
}

void gControls::ReadInput() {
  camera_.MovementReset();
  input_.ReadKeyboard(KeyState_);
  if (Pressed(kLatchEscape, Held(kEscape)) && !overlays_.MenuVisible()) overlays_.ToggleMenu();
  if (Pressed(kLatchConsole, Held(kConsoleKey))) overlays_.ToggleConsole();
  if (overlays_.ConsoleVisible()) {
    overlays_.ConsoleKeyboardState(KeyState_);
  } else if (overlays_.MenuVisible()) {
    overlays_.MenuKeyboardState(KeyState_);
  } else {
    GameKeys();
  }

  MouseState_ = input_.ReadMouse();
  // Movements are taken as 16-bit numbers; a bigger one is an overflow and ends the pass.
  const int16_t x = platform::CInt(MouseState_.x);
  const int16_t y = platform::CInt(MouseState_.y);
  const int16_t z = platform::CInt(MouseState_.z);
  const auto button = [&](size_t i) { return MouseState_.buttons[i] != 0; };
  if (overlays_.MenuVisible()) {
    ScreenX = static_cast<int16_t>(std::clamp<int32_t>(ScreenX + x, 0, settings_.ScreenWidth));
    ScreenY = static_cast<int16_t>(std::clamp<int32_t>(ScreenY + y, 0, settings_.ScreenHeight));
    if (Pressed(kLatchMenu1, button(0))) overlays_.MenuClick();
    if (Pressed(kLatchMenu2, button(1))) overlays_.MenuClick();
    Latches[kLookReady] = false;
    // The craft must not go on with the last motion it was given (drifting, or falling through
    // the ground) while the menu is open: it gets this frame's, which asks for nothing but the
    // fall.
    camera_.MovementUpdate(0);
  } else if (Latches[kLookReady]) {
    camera_.MouseLook(x, y);
    if (gPlayer* player = body_.Player()) {
      player->FlapLeft(button(0));
      player->FlapRight(button(1));
      player->FlapLock(button(2));
    }
    if (Pressed(kLatchButton4, button(3))) AutoMove = !AutoMove;
    camera_.MovementUpdate(z);
  } else {
    Latches[kLookReady] = !button(0) && !button(1);
    // The keys of this frame still move the craft; the mouse waits for the buttons' release.
    camera_.MovementUpdate(0);
  }
}

void gControls::GameKeys() {
  world::gBrush* brush = body_.Brush();
  world::Vector p;
  // A craft without its frame (no map) has no place: it would read as home, and a round would
  // end at once with a score never flown.
  const bool world = brush && brush->Direct3DFrame();
  if (world) brush->GetPosition(p, false);

  if (!world) {
    if (Pressed(kLatchNoWorld, Held(kKey1) || Held(kKey2) || Held(kKey0))) {
      overlays_.AddMessage(kNoWorldMessage);
      overlays_.FadeMessage(kNoWorldMessage);
    }
  } else if (Held(kKey1) && settings_.RoundState == RoundIdle) {
    settings_.RoundState = RoundWarpPitchBlack;
    p.x = rules::RandomEitherSide(random_, kFarEnough, settings_.BoxSize);
    p.z = rules::RandomEitherSide(random_, kFarEnough, settings_.BoxSize);
    p.y = 0;
    if (brush) brush->SetPosition(p, false);
    settings_.MuseTime = platform::NowText(clock_);
    overlays_.FadeMessage(kPitchBlackMessage);
  }
  if (world && Held(kKey2) && settings_.RoundState == RoundIdle) {
    settings_.RoundState = RoundPenalty;
    p = {};
    if (brush) brush->SetPosition(p, false);
    settings_.SakeTime = platform::NowText(clock_);
    overlays_.FadeMessage(kPenaltyMessage);
  }
  if (world && Pressed(kLatchKey0, Held(kKey0))) overlays_.Process(kForfeitLine);

  if (world) RoundCheck(rm::Distance3(p.x, p.y, p.z, 0, 0, 0));

  if (gPlayer* player = body_.Player()) {
    if (Held(kS)) {
      player->RotateLeft();
    } else if (Held(kF)) {
      player->RotateRight();
    } else {
      player->RotateStop();
    }
  }

  if (Held(kW)) camera_.MoveLeft();
  if (Held(kR)) camera_.MoveRight();
  if (Held(kE) || AutoMove) {
    camera_.MoveForward();
    if (Held(kE)) AutoMove = false;
  }
  if (Held(kD)) camera_.MoveBackward();
  if (Held(kSpace)) camera_.MoveJump();
}

void gControls::RoundCheck(float distance) {
  const int32_t d = platform::CLng(distance);
  const int16_t state = settings_.RoundState;
  if ((state == RoundWarpPitchBlack || state == RoundPitchBlack) && d < kHome) {
    settings_.TooTime = static_cast<int32_t>(SecondsSince(settings_.MuseTime));
    if (state == RoundWarpPitchBlack) {
      settings_.Score1st = store::FirstScoreText(settings_.TooTime);
      store_.SaveFirstScore();
    } else {
      settings_.Score2nd = store::SecondScoreText(settings_.WonTime, settings_.TooTime);
      store_.SaveSecondScore();
    }
    settings_.RoundState = RoundIdle;
    overlays_.FadeMessage(kHomeMessage);
  } else if (state == RoundPenalty && d > kFarEnough) {
    settings_.RoundState = RoundPitchBlack;
    settings_.WonTime = static_cast<int32_t>(SecondsSince(settings_.SakeTime));
    overlays_.AddMessage(std::to_string(settings_.WonTime));
    settings_.MuseTime = platform::NowText(clock_);
    overlays_.FadeMessage(kPitchBlackMessage);
  }
}

long gControls::SecondsSince(const std::string& start) const {
  // A start that is no date (only a record edited by hand has one) counts from now.
  auto t = platform::ParseDateTime(start);
  return t ? platform::SecondsBetween(*t, clock_.Now()) : 0;
}

std::string gControls::TheScore() const {
  switch (settings_.RoundState) {
    case RoundIdle:
      return settings_.Score1st + " - " + settings_.Score2nd;
    case RoundWarpPitchBlack:
      return store::FirstScoreText(SecondsSince(settings_.MuseTime)) + " - " + settings_.Score2nd;
    case RoundPenalty:
      return settings_.Score1st + " - " +
             store::SecondScoreText(SecondsSince(settings_.SakeTime), 0);
    case RoundPitchBlack:
      return settings_.Score1st + " - " +
             store::SecondScoreText(settings_.WonTime, SecondsSince(settings_.MuseTime));
    default:
      return "";
  }
}

}  // namespace runtime
