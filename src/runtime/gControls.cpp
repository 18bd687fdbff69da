// The input reader and referee of the 3D game.
#include "runtime/gControls.h"

#include <algorithm>

#include "platform/scene/Types.h"
#include "platform/system/Clock.h"
#include "platform/system/Random.h"
#include "platform/toolkit/Numbers.h"
#include "rules/Limits.h"
#include "rules/ScoreTexts.h"
#include "rules/Warp.h"
#include "runtime/gCamera.h"
#include "runtime/gPlayer.h"
#include "world/Vector.h"
#include "world/gBrush.h"

namespace runtime {

// Reads the keyboard and mouse once a frame, routes them to the console, the menu or the game, and
// referees the timed rounds. ReadInput drives it all: it clears the camera's pending motion, hands
// the keys to one receiver and finishes with MovementUpdate, so what GameKeys requests reaches the
// brush in the same pass. Latches turn held keys and buttons into single presses. GameKeys gives
// the craft's distance from the origin to RoundCheck, which advances round_ and stores score
// texts, and TheScore reads that same state for the display.
SystemInput::SystemInput(platform::EventPump& pump, uint32_t windowId)
    : keyboardAndMouse_(pump, windowId) {
  keyboardAndMouse_.Acquire();
}

SystemInput::~SystemInput() { keyboardAndMouse_.Unacquire(); }

void SystemInput::ReadKeyboard(KeyState& state) { keyboardAndMouse_.GetDeviceStateKeyboard(state); }

platform::MouseState SystemInput::ReadMouse() { return keyboardAndMouse_.GetDeviceStateMouse(); }

// settings_ and round_ refer into the store's own Record, so a change made through them is what
// store_ saves; nothing has to be copied back.
gControls::gControls(InputDevices& input, gCamera& camera, CameraBody& body, Overlays& overlays,
                     store::SettingsStore& settings, const platform::Clock& clock,
                     platform::Random& random)
    : input_(input),
      camera_(camera),
      body_(body),
      overlays_(overlays),
      settings_(settings.Record),
      round_(settings.Record.Round),
      store_(settings),
      clock_(clock),
      random_(random) {}

// A key held for three frames gives true, false, false. The latch is cleared only by a call with
// `down` false, so a caller that skips frames can miss a release.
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
  // Pressed stands first so that the latch follows the key even while the menu is open; otherwise
  // an Escape still held when the menu closes would count as a new press and open it again.
  if (Pressed(kLatchEscape, Held(kEscape)) && !overlays_.MenuVisible()) overlays_.ToggleMenu();
  if (Pressed(kLatchConsole, Held(kConsoleKey))) overlays_.ToggleConsole();
  // Visibility is asked after the toggles, so an overlay opened by this frame's key already
  // receives this frame's keys. The console goes before the menu here, while the mouse below looks
  // only at the menu.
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
    // The sum is clamped before it is narrowed: 630 + 25 on a screen 640 wide gives 640, and 5 - 9
    // gives 0. Both edges are included.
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
    // The flippers get the buttons' state on each such frame, not single presses, because the
    // craft needs to see the release to swing back.
    if (gPlayer* player = body_.Player()) {
      player->FlapLeft(button(0));
      player->FlapRight(button(1));
      player->FlapLock(button(2));
    }
    if (Pressed(kLatchButton4, button(3))) AutoMove = !AutoMove;
    camera_.MovementUpdate(z);
  } else {
    // This frame only arms the look; the mouse first acts on the next one.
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
    // One latch serves the three keys, so pressing another while one is held does not repeat the
    // message.
    if (Pressed(kLatchNoWorld, Held(kKey1) || Held(kKey2) || Held(kKey0))) {
      overlays_.AddMessage(kNoWorldMessage);
      overlays_.FadeMessage(kNoWorldMessage);
    }
  } else if (Held(kKey1) && !round_.Running()) {
    p.x = rules::RandomEitherSide(random_, rules::three_d::kNearestWarp, settings_.BoxSize);
    p.z = rules::RandomEitherSide(random_, rules::three_d::kNearestWarp, settings_.BoxSize);
    p.y = 0;
    // p is changed along with the brush because RoundCheck below measures p: with the old place, a
    // craft that was at home could finish the new round in the frame that started it.
    if (brush) brush->SetPosition(p, false);
    round_.StartWarp(Now());
    overlays_.FadeMessage(kPitchBlackMessage);
  }
  if (world && Held(kKey2) && !round_.Running()) {
    p = {};
    if (brush) brush->SetPosition(p, false);
    round_.StartRideOut(Now());
    overlays_.FadeMessage(kPenaltyMessage);
  }
  if (world && Pressed(kLatchKey0, Held(kKey0))) overlays_.Process(kForfeitLine);

  if (world) RoundCheck(scene::Distance3(p.x, p.y, p.z, 0, 0, 0));

  if (gPlayer* player = body_.Player()) {
    if (Held(kS)) {
      player->RotateLeft();
    } else if (Held(kF)) {
      player->RotateRight();
    } else {
      // Needed on frames with neither key, since the craft rearms its turning sound only when the
      // turning stops. S wins when both keys are held.
      player->RotateStop();
    }
  }

  // The requests add up, so opposite keys held together cancel out.
  if (Held(kW)) camera_.MoveLeft();
  if (Held(kR)) camera_.MoveRight();
  if (Held(kE) || AutoMove) {
    camera_.MoveForward();
    // Cleared after this frame's move, so the craft stops once E is released.
    if (Held(kE)) AutoMove = false;
  }
  if (Held(kD)) camera_.MoveBackward();
  // Not latched: while the key is held the jump restarts each frame and the craft keeps rising by
  // the full first step.
  if (Held(kSpace)) camera_.MoveJump();
}

void gControls::RoundCheck(float distance) {
  const int32_t d = platform::CLng(distance);
  // Taken before the round is asked, as Home may change the state and the score to store depends
  // on which clock was running.
  const rules::RoundState state = round_.State();
  // The clock is checked first: any event from it skips both distance tests, so a refused round
  // cannot also be scored.
  rules::RoundEvent event = round_.CheckClock(Now());
  if (event == rules::RoundEvent::None && rules::three_d::AtHome(d)) {
    event = round_.Home(Now());
    if (event == rules::RoundEvent::Home) {
      if (state == rules::RoundState::WarpPitchBlack) {
        settings_.Score1st = rules::FirstScoreText(round_.LastPitchBlack());
        store_.SaveFirstScore();
      } else {
        settings_.Score2nd = rules::SecondScoreText(round_.LastPenalty(), round_.LastPitchBlack());
        store_.SaveSecondScore();
      }
      overlays_.FadeMessage(kHomeMessage);
    }
  } else if (event == rules::RoundEvent::None && rules::three_d::FarEnough(d)) {
    event = round_.FarEnough(Now());
    if (event == rules::RoundEvent::PitchBlackBegun) {
      overlays_.AddMessage(std::to_string(round_.LastPenalty().count()));
      overlays_.FadeMessage(kPitchBlackMessage);
    }
  }
  // Stands after the chain because the refusal may come from any of the three calls above.
  if (event == rules::RoundEvent::Refused) {
    // The system clock jumped: no score can be told from this round.
    overlays_.AddMessage(kRefusedLine);
    overlays_.FadeMessage(kForfeitMessage);
    store_.SaveRound(false);
  }
}

rules::TimePoint gControls::Now() const { return rules::At(clock_.Now()); }

std::string gControls::TheScore() const {
  // One reading of the clock serves the whole text.
  const rules::TimePoint now = Now();
  // Only the score being played is built from the running clock; the other half is the stored
  // text. During the penalty the pitch black part shows zero seconds, and after it the penalty is
  // fixed while the pitch black time runs.
  switch (round_.State()) {
    case rules::RoundState::WarpPitchBlack:
      return rules::FirstScoreText(rules::Shown(round_.PitchBlackTime(now))) + " - " +
             settings_.Score2nd;
    case rules::RoundState::Penalty:
      return settings_.Score1st + " - " +
             rules::SecondScoreText(rules::Shown(round_.PenaltyTime(now)), rules::Seconds{0});
    case rules::RoundState::PitchBlack:
      return settings_.Score1st + " - " +
             rules::SecondScoreText(round_.LastPenalty(), rules::Shown(round_.PitchBlackTime(now)));
    default:
      return settings_.Score1st + " - " + settings_.Score2nd;
  }
}

}  // namespace runtime
