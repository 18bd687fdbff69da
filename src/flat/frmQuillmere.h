// The flat game's window logic: its state, its controls as plain records, and its procedures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flat/Shot.h"
#include "platform/system/Clock.h"
#include "platform/system/Random.h"
#include "platform/system/Timer.h"
#include "platform/widgets/FlatLabel.h"
#include "platform/widgets/FlatLine.h"
#include "platform/widgets/FlatPicture.h"
#include "platform/widgets/FlatShape.h"
#include "rules/Round.h"

namespace store {
class SettingsStore;
}

namespace flat {

// Key bits of KeysDown, one per game key.
enum FlatKeyBit : uint16_t {
  KeyUp = 1,
  KeyDown = 2,
  KeyRight = 4,
  KeyLeft = 8,
  KeySpace = 16,
  KeyB = 32,
  KeyEscape = 64,
  Key1 = 128,
  Key2 = 256,
  Key0 = 1024,  // 512 belongs to no key
  KeyN = 2048,
  KeyM = 4096,
};

// The messages of the round.
inline constexpr const char* kMsgPenalty =
    "Penalty clock started, run from the circle far enough to start the pitch black clock.";
inline constexpr const char* kMsgPitchBlack =
    "The pitch black clock has begun, you either return for your score or have a give up.";
inline constexpr const char* kMsgHome =
    "Positive issue, the black movie, pushing space ships like, done.";
inline constexpr const char* kMsgForfeit =
    "You have forfeit your score and no longer have a legit arrival time.";

// Everything runs without a window: the view (FlatView) draws Picture1 and the controls and feeds
// key events, resizes and the close in. Measures are twips; angles divide by 57 to get radians.
class frmQuillmere {
 public:
  // `pump`: where the timers tick and the view's window is served; `clock`: the round clock's
  // "now"; `random`: the warp's draws (all three outlive the form). `twipsPerPixelX/Y` are the
  // screen's, copied in at load.
  frmQuillmere(platform::EventPump& pump, const platform::Clock& clock, platform::Random& random,
               int twipsPerPixelX = 15, int twipsPerPixelY = 15);
  frmQuillmere(const frmQuillmere&) = delete;
  frmQuillmere& operator=(const frmQuillmere&) = delete;
  // The pump the form's timers tick in; its view's window is served there too.
  platform::EventPump& Pump() const { return pump_; }

  // Window events. Form_Load reads the times through `settings` (nullptr: no database, times stay
  // 0). Its errors reach the caller. Form_Resize is given the inner size in twips.
  void Form_Load(store::SettingsStore* settings);
  void Form_Resize(double width, double height, bool minimised = false);
  // Stores the times that are known: all three when the load read them, else only those a round
  // of this session set (a failed read must not put zeros over the stored times). A failed
  // store is reported (standard error, and the box at the program's close). Run once, by Unload.
  void Form_Unload();
  // Closes the window: stops the timers and runs Form_Unload, once; later calls do nothing.
  void Unload();
  bool Unloaded() const { return unloaded_; }

  void Picture1_KeyDown(int keyCode, int shift);
  void Picture1_KeyUp(int keyCode, int shift);
  void Timer1_Timer();
  void Timer2_Timer();

  void RollLeft();
  void RollRight();
  // The only way the round changes: its message, the message timer and the round's clocks. A
  // forfeit zeroes the times of the clock that ran.
  void SetRoundState(rules::RoundState s);
  double HomeDistance() const;
  void ShowScores();
  // A running clock that reads no time a score can hold (the system clock jumped) forfeits the
  // round, with the forfeit message, before the round check.
  void CheckClock();
  void PlaceLawn();
  void DrawCraft();

  void SetKeyBit(uint16_t mask, bool down);
  bool KeyBitSet(uint16_t mask) const { return (KeysDown & mask) != 0; }

  // The flat score label text for three times.
  static std::string ScoreText(int32_t s1, int32_t s2, int32_t s3);

  // State. Public so the view and the tests read it; only the procedures above change it.
  uint16_t KeysDown = 0;
  std::vector<Shot> Shots{Shot{}};  // [0] is a placeholder, never drawn
  int16_t ShotCooldown = 0;
  int32_t FieldSize = 2000000;
  int16_t SpeedX = 0, SpeedY = 0;
  int16_t TwipsPerPixelX = 15, TwipsPerPixelY = 15;
  int32_t OffsetX = 0, OffsetY = 0;
  int16_t Heading = 0;
  rules::Round Round;  // its state and clocks; the times it shows are Score1..3
  int32_t Score1 = 0, Score2 = 0, Score3 = 0;

  // Controls.
  platform::FlatPicture Picture1;
  // Label3 is the score line; Label4 the round message, which Timer2 clears after 5 s (the 3D
  // HUD's FadeText and its nFadeMsg timer).
  platform::FlatLabel Label1, Label2, Label3, Label4;
  platform::FlatShape lawnBase;
  platform::FlatLine Line[16];  // Line1 ... Line16
  platform::FlatLine shipBase, sTLeft, sTRight, sBLeft, sBRight;
  platform::Timer Timer1, Timer2;

  // Design constants.
  static constexpr const char* kCaption = "The Quillmere";
  static constexpr double kDesignClientWidth = 12225, kDesignClientHeight = 8295;

  // Exposed for tests: the private steps of the tick.
  void Thrust();
  void Reverse();
  void Brake();
  void ActTough();
  void MoveShots();
  void RemoveShot(size_t index);

 private:
  int32_t RandomWarpDistance() const;
  platform::EventPump& pump_;
  const platform::Clock& clock_;
  platform::Random& random_;
  int16_t screenTppX_, screenTppY_;
  store::SettingsStore* store_ = nullptr;
  bool unloaded_ = false;
  // What Form_Unload may write: the times read at load, or those a round set this time.
  bool loaded_ = false;
  bool playedWarp_ = false;     // key 1: Score1
  bool playedRideOut_ = false;  // key 2: Score2 and Score3
};

}  // namespace flat
