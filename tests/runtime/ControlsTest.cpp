// The controls: key map and latches, routing to the console and the menu, the menu pointer,
// mouse look readiness, auto move, and the round rules with their clocks and stored scores.
#include "runtime/gControls.h"

#include <set>
#include <string>
#include <vector>

#include "CraftFixture.h"
#include "platform/system/Clock.h"
#include "platform/system/Random.h"
#include "platform/toolkit/RuntimeError.h"
#include "store/SettingsStore.h"
#include "support/SchemaDatabase.h"
#include "world/gMotion.h"

namespace {

using rules::RoundState;
using runtime::gControls;
constexpr RoundState RoundIdle = RoundState::Idle, RoundPenalty = RoundState::Penalty,
                     RoundPitchBlack = RoundState::PitchBlack,
                     RoundWarpPitchBlack = RoundState::WarpPitchBlack;

// Keys and mouse as a test sets them; the mouse movement is taken by each read.
class ScriptedInput : public runtime::InputDevices {
 public:
  // Keys stay as set until a test changes them, so one left down is seen as held by every
  // following read.
  runtime::KeyState keys{};
  platform::MouseState mouse{};
  void ReadKeyboard(runtime::KeyState& state) override { state = keys; }
  platform::MouseState ReadMouse() override {
    // The copy is taken before the axes are cleared, so a movement set once reaches one frame,
    // while the buttons stay down until a test lifts them.
    platform::MouseState now = mouse;
    mouse.x = mouse.y = mouse.z = 0;
    return now;
  }
  void Key(int code, bool down) { keys[static_cast<size_t>(code)] = down ? 0x80 : 0; }
  void Button(int i, bool down) { mouse.buttons[static_cast<size_t>(i)] = down ? 0x80 : 0; }
};

// The overlays, reduced to their visibility and a record of what they were asked.
class RecordingOverlays : public runtime::Overlays {
 public:
  // Tests also set these directly, which opens or closes an overlay without leaving a toggle in
  // the record.
  bool menu = false, console = false;
  // Kept in call order: some tests compare the whole list, which also rules out extra calls, and
  // others look at the last entry to see who got the keyboard.
  std::vector<std::string> calls;
  bool MenuVisible() override { return menu; }
  void ToggleMenu() override {
    calls.push_back("ToggleMenu");
    menu = !menu;
  }
  void MenuKeyboardState(const runtime::KeyState&) override { calls.push_back("MenuKeys"); }
  // Closing the menu inside the click leaves the button still down when the game takes the mouse
  // over on the next frame.
  void MenuClick() override {
    calls.push_back("MenuClick");
    menu = false;  // as Play does
  }
  bool ConsoleVisible() override { return console; }
  void ToggleConsole() override {
    calls.push_back("ToggleConsole");
    console = !console;
  }
  void ConsoleKeyboardState(const runtime::KeyState&) override { calls.push_back("ConsoleKeys"); }
  void AddMessage(const std::string& line) override { calls.push_back("AddMessage " + line); }
  void Process(const std::string& line) override { calls.push_back("Process " + line); }
  void FadeMessage(const std::string& text) override { calls.push_back("Fade " + text); }
  // Counts entries equal to the whole string, so a call with text must be given with its prefix,
  // as in "Fade " plus the message.
  size_t Count(const std::string& call) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }
};

// The fixture is itself the CameraBody handed to the controls, so they reach the brush and the
// craft through its Brush() and Player(). Each test works on the record in memory and on a
// database row, which can be made to differ to show what was really saved.
class Controls : public testfix::CraftFixture {
 protected:
  void SetUp() override {
    CraftFixture::SetUp();
    LoadCraft();
    store.Open(database.File());
    // Set after Open, so these values stand whatever opening the store does to the record. They
    // change the record alone, not the database row.
    settings.ScreenWidth = 640;
    settings.ScreenHeight = 480;
    settings.BoxSize = 2000000;
    settings.Score1st = "1st 95(s)";
    settings.Score2nd = "2nd 40(s) 61(s)";
    controls = std::make_unique<gControls>(input, *camera, *this, overlays, store, clock, random);
  }
  void TearDown() override {
    // The controls were built on the camera and the store, so they go before the store is closed
    // and before the base class releases the camera.
    controls.reset();
    store.Close();
    CraftFixture::TearDown();
  }
  // A frame with the keys and buttons as they are set, then a tick of the brush.
  void Frame() {
    // The controls run first because they set the motion that the brush's tick then applies; a
    // position read after the frame includes that step. This hides the base fixture's Frame, which
    // drives the camera without the controls.
    controls->ReadInput();
    brush->AdvanceBrush();
  }
  // Frames until look is ready (both main buttons are up).
  void ReadyToLook() {
    Frame();
    // A failed ASSERT in a helper marks the test as failed but returns only from the helper, so
    // the calling test still runs on.
    ASSERT_TRUE(controls->LookReady());
  }
  // Height 0 puts the craft on the ground, so no fall mixes into the frames that follow.
  void Place(float x, float z) { brush->SetPosition({x, 0, z}, false); }
  world::Vector Where() const {
    world::Vector p;
    brush->GetPosition(p, false);
    return p;
  }
  // Reads the database and not the record, so it shows what a save has written.
  std::string Stored(const std::string& column) const { return database.Column(column); }
  // The record's round in `state`: its penalty clock started `sakeAgo` seconds ago, its pitch black
  // clock `museAgo` seconds ago, and `won` seconds of penalty shown.
  void SetRound(RoundState state, long sakeAgo = 0, long museAgo = 0, long won = 0) {
    // Both clocks are set whatever the state, which lets a test see which of them the state uses.
    // A negative "ago" puts the start in the future.
    settings.Round = rules::Round::Restored(state, rules::At(clock.Now() - sakeAgo),
                                            rules::At(clock.Now() - museAgo), rules::Seconds{won},
                                            rules::Seconds{0});
  }

  support::SchemaDatabase database;
  store::SettingsStore store;
  // Tests move the time themselves with Advance, so they can expect exact seconds.
  platform::FakeClock clock{1'750'000'000};
  platform::Random random{11};
  // Refers into the store, so it must stay declared after it: members are constructed in the order
  // of their declaration.
  store::SettingsRecord& settings = store.Record;
  ScriptedInput input;
  RecordingOverlays overlays;
  std::unique_ptr<gControls> controls;
};

TEST_F(Controls, KeyTwoStartsTheRideOutAtTheOriginFromAnyPlace) {
  Place(5000, -300);
  input.Key(gControls::kKey2, true);
  Frame();
  EXPECT_EQ(settings.Round.State(), RoundPenalty);
  world::Vector p = Where();
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.z, 0);
  EXPECT_EQ(settings.Round.PenaltyStart(), rules::At(clock.Now()));
  EXPECT_EQ(overlays.Count(std::string("Fade ") + gControls::kPenaltyMessage), 1u);
  clock.Advance(7);
  // The stored "2nd 40(s) 61(s)" gives way to the running round: 7 seconds of penalty so far and 0
  // for the pitch black part that has not begun. The first score is not involved.
  EXPECT_EQ(controls->TheScore(), "1st 95(s) - 2nd 7(s) 0(s)");
  // Held on through the round: nothing starts again.
  Place(800, 0);
  Frame();
  // A restart would have put the craft back at 0.
  EXPECT_EQ(Where().x, 800);
  EXPECT_EQ(overlays.Count(std::string("Fade ") + gControls::kPenaltyMessage), 1u);
}

// The limit itself does not count as beyond: 15000 stays in the penalty, while 15000.6 rounds to
// 15001 and passes. The 33 seconds on the penalty clock then become the round's last penalty and
// the number in the message.
TEST_F(Controls, ThePenaltyClockGivesWayOnlyBeyondARoundedFifteenThousand) {
  struct Case {
    float x;
    bool pitchBlack;
  };
  // 15000.5 rounds to the even 15000.
  for (const Case& c :
       {Case{15000, false}, Case{15000.5f, false}, Case{15000.6f, true}, Case{15001, true}}) {
    SCOPED_TRACE(c.x);
    overlays.calls.clear();
    SetRound(RoundPenalty, 33);
    Place(c.x, 0);
    Frame();
    if (c.pitchBlack) {
      EXPECT_EQ(settings.Round.State(), RoundPitchBlack);
      EXPECT_EQ(settings.Round.LastPenalty().count(), 33);
      EXPECT_EQ(settings.Round.PitchBlackStart(), rules::At(clock.Now()));
      EXPECT_EQ(overlays.calls,
                (std::vector<std::string>{"AddMessage 33",
                                          std::string("Fade ") + gControls::kPitchBlackMessage}));
    } else {
      EXPECT_EQ(settings.Round.State(), RoundPenalty);
      EXPECT_TRUE(overlays.calls.empty());
    }
  }
}

TEST_F(Controls, HomeWithinARoundedTwoThousandStoresTheScoreTextAtOnce) {
  struct Case {
    RoundState state;
    float x, z;
    bool home;
  };
  // Home means a rounded distance below 2000, with 2000 itself outside. The two diagonal cases
  // show that x and z count together: at 1500, -1500 each axis alone is under the limit, but the
  // distance is not.
  const Case cases[] = {
      {RoundPitchBlack, 1999, 0, true},          {RoundPitchBlack, 2000, 0, false},
      {RoundPitchBlack, 1999.5f, 0, false},       // rounds to the even 2000
      {RoundWarpPitchBlack, 1200, -1500, true},   // 1921 from home
      {RoundWarpPitchBlack, 1500, -1500, false},  // 2121
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << static_cast<int>(c.state) << " at " << c.x << "," << c.z);
    // The row gets texts that differ from the record's, so a column that was saved can be told
    // from one left alone.
    database.Exec("UPDATE Settings SET Score1st='old 1st', Score2nd='old 2nd' WHERE ID=1;");
    settings.Score1st = "1st 95(s)";
    settings.Score2nd = "2nd 40(s) 61(s)";
    overlays.calls.clear();
    // The pitch black clock reads 125 seconds and the penalty shown is 40, hence "2nd 40(s)
    // 125(s)" after a pitch black round and "1st 125(s)" after a warp.
    SetRound(c.state, 0, 125, 40);
    Place(c.x, c.z);
    Frame();
    if (!c.home) {
      EXPECT_EQ(settings.Round.State(), c.state);
      EXPECT_EQ(Stored("Score1st"), "old 1st");
      EXPECT_EQ(Stored("Score2nd"), "old 2nd");
      continue;
    }
    EXPECT_FALSE(settings.Round.Running());
    EXPECT_EQ(settings.Round.LastPitchBlack().count(), 125);
    EXPECT_EQ(Stored("GainMode"), "0");  // with the score, in the same save
    EXPECT_EQ(overlays.calls,
              std::vector<std::string>{std::string("Fade ") + gControls::kHomeMessage});
    if (c.state == RoundPitchBlack) {
      EXPECT_EQ(settings.Score2nd, "2nd 40(s) 125(s)");
      EXPECT_EQ(Stored("Score2nd"), "2nd 40(s) 125(s)");
      // The record holds "1st 95(s)" here, so saving both scores would have replaced this text.
      EXPECT_EQ(Stored("Score1st"), "old 1st");
    } else {
      EXPECT_EQ(settings.Score1st, "1st 125(s)");
      EXPECT_EQ(Stored("Score1st"), "1st 125(s)");
      EXPECT_EQ(Stored("Score2nd"), "old 2nd");
    }
    EXPECT_EQ(controls->TheScore(), settings.Score1st + " - " + settings.Score2nd);
  }
}

TEST_F(Controls, AClockThatReadsNoScoreTimeAtHomeForfeitsInsteadOfStoringAScore) {
  // A pitch black clock started in the future (the system time was set back) or more than 32 bits
  // of seconds ago, and a penalty no clock shows: nothing is stored but the idle round.
  struct Case {
    RoundState state;
    long museAgo, won;
  };
  // One second in the future is enough to refuse. 2147483648 is one more than a signed 32-bit
  // number holds, and it needs a 64-bit long here. In the last case the clock is fine at 10
  // seconds, but the penalty of -5 is not.
  for (const Case& c : {Case{RoundWarpPitchBlack, -90, 0}, Case{RoundPitchBlack, -1, 40},
                        Case{RoundWarpPitchBlack, 2147483648L, 0}, Case{RoundPitchBlack, 10, -5}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.state) << " " << c.museAgo);
    // GainMode starts at 1, so the 0 found afterwards proves that the idle round was saved
    // although the scores were not.
    database.Exec(
        "UPDATE Settings SET Score1st='1st 40(s)', Score2nd='2nd 4(s) 3(s)', "
        "GainMode=1 WHERE ID=1;");
    overlays.calls.clear();
    SetRound(c.state, 0, c.museAgo, c.won);
    // Well within 2000 of the origin, so the round does end here and only the time decides how.
    Place(100, 0);
    Frame();
    EXPECT_EQ(settings.Round.State(), RoundState::Forfeited);
    EXPECT_EQ(Stored("Score1st"), "1st 40(s)");
    EXPECT_EQ(Stored("Score2nd"), "2nd 4(s) 3(s)");
    EXPECT_EQ(Stored("GainMode"), "0");
    EXPECT_EQ(overlays.calls,
              (std::vector<std::string>{std::string("AddMessage ") + gControls::kRefusedLine,
                                        std::string("Fade ") + gControls::kForfeitMessage}));
  }
}

TEST_F(Controls, KeyOneWarpsFarOnBothAxesOnTheGroundToEveryQuadrant) {
  std::set<std::pair<bool, bool>> quadrants;
  for (int i = 0; i < 40; ++i) {
    SetRound(RoundIdle);
    // Starting at height 50 shows that the warp itself puts the craft on the ground.
    brush->SetPosition({0, 50, 0}, false);
    input.Key(gControls::kKey1, true);
    // No brush tick follows, so the position read below is the warp's own, without a step of
    // movement.
    controls->ReadInput();
    // The controls never read this release, as the key is down again before the next pass. Each
    // warp starts because SetRound brought the round back to idle.
    input.Key(gControls::kKey1, false);
    ASSERT_EQ(settings.Round.State(), RoundWarpPitchBlack);
    world::Vector p = Where();
    EXPECT_GE(std::fabs(p.x), 15000);
    EXPECT_GE(std::fabs(p.z), 15000);
    // Just above the BoxSize of 2000000 given in SetUp.
    EXPECT_LT(std::fabs(p.x), 2000001);
    EXPECT_EQ(p.y, 0);
    quadrants.insert({p.x > 0, p.z > 0});
  }
  EXPECT_EQ(quadrants.size(), 4u);
  EXPECT_EQ(settings.Round.PitchBlackStart(), rules::At(clock.Now()));
  clock.Advance(9);
  EXPECT_EQ(controls->TheScore(), "1st 9(s) - 2nd 40(s) 61(s)");
}

TEST_F(Controls, KeyZeroForfeitsOncePerPressAndKeysOneAndTwoWaitForIdle) {
  SetRound(RoundPenalty);
  input.Key(gControls::kKey0, true);
  input.Key(gControls::kKey1, true);
  for (int i = 0; i < 3; ++i) Frame();
  // The overlays only record the command and do not carry it out, which is why the round is still
  // in its penalty.
  EXPECT_EQ(overlays.Count("Process warp 0,0"), 1u);
  EXPECT_EQ(settings.Round.State(), RoundPenalty);  // the command decides; key 1 waits
  input.Key(gControls::kKey0, false);
  // The controls must see a frame with the key up before another press counts.
  Frame();
  input.Key(gControls::kKey0, true);
  Frame();
  EXPECT_EQ(overlays.Count("Process warp 0,0"), 2u);
}

TEST_F(Controls, EscapeOpensTheMenuButNeverClosesItAndTheConsoleKeyToggles) {
  input.Key(gControls::kEscape, true);
  Frame();
  Frame();
  EXPECT_TRUE(overlays.menu);
  input.Key(gControls::kEscape, false);
  Frame();
  input.Key(gControls::kEscape, true);
  Frame();
  EXPECT_TRUE(overlays.menu);
  EXPECT_EQ(overlays.Count("ToggleMenu"), 1u);

  // The console key works over the menu, once per press, and then takes the keyboard.
  input.Key(gControls::kConsoleKey, true);
  Frame();
  Frame();
  EXPECT_TRUE(overlays.console);
  EXPECT_EQ(overlays.calls.back(), "ConsoleKeys");
  input.Key(gControls::kConsoleKey, false);
  Frame();
  input.Key(gControls::kConsoleKey, true);
  Frame();
  EXPECT_FALSE(overlays.console);
  EXPECT_EQ(overlays.Count("ToggleConsole"), 2u);
  // The menu stayed open beneath the console, so the keyboard returns to it.
  EXPECT_EQ(overlays.calls.back(), "MenuKeys");
}

TEST_F(Controls, AnOpenConsoleOrMenuTakesTheKeysAndStopsTheRoundChecks) {
  for (bool consoleOpen : {true, false}) {
    SCOPED_TRACE(consoleOpen ? "console" : "menu");
    overlays.console = consoleOpen;
    overlays.menu = !consoleOpen;
    SetRound(RoundPenalty);
    // Beyond the 15000 that ends a penalty, so an unchanged state means that the check did not
    // run.
    Place(20000, 0);
    input.Key(gControls::kE, true);
    input.Key(gControls::kKey0, true);
    Frame();
    Frame();
    EXPECT_EQ(settings.Round.State(), RoundPenalty);  // far enough, but not checked
    EXPECT_EQ(Where().z, 0);                          // E moved nothing
    EXPECT_EQ(overlays.Count("Process warp 0,0"), 0u);
    EXPECT_EQ(overlays.calls.back(), consoleOpen ? "ConsoleKeys" : "MenuKeys");
    input.keys.fill(0);
    // Lets the controls see every key up before the other overlay has its turn.
    Frame();
  }
}

TEST_F(Controls, GameKeysMoveTurnAndJump) {
  ReadyToLook();
  struct Case {
    int key;
    world::Vector velocity;
    bool jump;
  };
  // Space has to come last: its jump goes on in later passes, and the other cases expect no
  // vertical speed.
  const Case cases[] = {{gControls::kW, {-10, 0, 0}, false},
                        {gControls::kR, {10, 0, 0}, false},
                        {gControls::kE, {0, 0, 20}, false},
                        {gControls::kD, {0, 0, -20}, false},
                        {gControls::kSpace, {0, 15, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    input.Key(c.key, true);
    controls->ReadInput();
    input.Key(c.key, false);
    world::Vector v = brush->Motion->Velocity();
    EXPECT_FLOAT_EQ(v.x, c.velocity.x);
    EXPECT_FLOAT_EQ(v.y, c.velocity.y);
    EXPECT_FLOAT_EQ(v.z, c.velocity.z);
    if (c.jump) {
      // The first step up is 15 and the counter already holds the next one, 14.
      EXPECT_EQ(camera->JumpCounter(), 14);
    }
  }
  // S turns the model left, F right; neither held stops the turn.
  input.Key(gControls::kS, true);
  Frame();
  EXPECT_TRUE(player->PlayToggle);
  input.Key(gControls::kS, false);
  Frame();
  EXPECT_FALSE(player->PlayToggle);
}

TEST_F(Controls, AutoMoveFlipsOncePerPressOfButtonFourAndEEndsIt) {
  ReadyToLook();
  input.Button(3, true);
  Frame();
  Frame();
  EXPECT_TRUE(controls->AutoMove);
  EXPECT_FLOAT_EQ(brush->Motion->Velocity().z, 20);  // forward without a key
  input.Button(3, false);
  // Letting go of the button does not end the auto move; only the next press would flip it.
  Frame();
  EXPECT_TRUE(controls->AutoMove);
  input.Key(gControls::kE, true);
  Frame();
  EXPECT_FALSE(controls->AutoMove);
  input.Key(gControls::kE, false);
  Frame();
  EXPECT_FLOAT_EQ(brush->Motion->Velocity().z, 0);
  input.Button(3, true);
  Frame();
  EXPECT_TRUE(controls->AutoMove);
}

TEST_F(Controls, TheMenuPointerStaysOnTheScreenAndClicksOncePerPress) {
  overlays.menu = true;
  controls->ScreenX = 320;
  controls->ScreenY = 240;
  struct Move {
    int32_t dx, dy;
    int16_t x, y;
  };
  // Traced from 320,240: x -180 stops at 0, then 700 at 640, and 645 at 640 again. The last move
  // gives 600 at once, so movement past an edge is not saved up. Both ends, 0 and the screen size,
  // can be reached.
  for (const Move& m : {Move{-500, 10, 0, 250}, Move{700, -300, 640, 0}, Move{5, 999, 640, 480},
                        Move{-40, -30, 600, 450}}) {
    input.mouse.x = m.dx;
    input.mouse.y = m.dy;
    Frame();
    EXPECT_EQ(controls->ScreenX, m.x);
    EXPECT_EQ(controls->ScreenY, m.y);
  }
  input.Button(1, true);  // the right button clicks too
  Frame();
  EXPECT_EQ(overlays.Count("MenuClick"), 1u);
}

TEST_F(Controls, AfterTheClickThatClosesTheMenuLookAndFlippersWaitForTheRelease) {
  overlays.menu = true;
  input.Button(0, true);
  Frame();  // the click closes the menu
  ASSERT_FALSE(overlays.menu);
  // Only the first of the two frames gets this movement, and it must be dropped, not kept for when
  // look is ready.
  input.mouse.x = 5;
  Frame();
  Frame();
  EXPECT_FALSE(player->LDown);
  EXPECT_FLOAT_EQ(brush->Motion->RotateData().y, 0);
  input.Button(0, false);
  Frame();  // released: ready from the next frame
  input.Button(0, true);
  input.mouse.x = 5;
  Frame();
  EXPECT_TRUE(player->LDown);
  EXPECT_GT(brush->Motion->RotateData().y, 0);
}

TEST_F(Controls, TheCraftStopsWhileTheMenuIsOpen) {
  ReadyToLook();
  input.Key(gControls::kE, true);
  input.Key(gControls::kSpace, true);
  Frame();
  input.Key(gControls::kE, false);
  input.Key(gControls::kSpace, false);
  overlays.menu = true;
  // A single jump is back on the ground after about 30 frames, so 60 leave room for it to finish.
  // The menu stops the walking but not the fall.
  for (int i = 0; i < 60; ++i) Frame();
  world::Vector p = Where();
  EXPECT_FLOAT_EQ(p.z, 20);  // the one forward step before the menu opened
  EXPECT_EQ(p.y, 0);         // the jump ran its course and landed
  EXPECT_FLOAT_EQ(brush->Motion->Velocity().z, 0);
}

TEST_F(Controls, TheScoreFollowsTheRoundState) {
  struct Case {
    RoundState state;
    const char* text;
  };
  for (const Case& c : {Case{RoundIdle, "1st 95(s) - 2nd 40(s) 61(s)"},
                        Case{RoundWarpPitchBlack, "1st 12(s) - 2nd 40(s) 61(s)"},
                        Case{RoundPenalty, "1st 95(s) - 2nd 30(s) 0(s)"},
                        Case{RoundPitchBlack, "1st 95(s) - 2nd 18(s) 12(s)"},
                        Case{RoundState::Arrived, "1st 95(s) - 2nd 40(s) 61(s)"},
                        Case{RoundState::Forfeited, "1st 95(s) - 2nd 40(s) 61(s)"}}) {
    // The same clocks serve every state: the warp shows the 12, the penalty the 30, and pitch
    // black the 18 already won with the 12 still running. The other states show the stored texts.
    SetRound(c.state, 30, 12, 18);
    EXPECT_EQ(controls->TheScore(), c.text) << "state " << static_cast<int>(c.state);
  }
  // A clock the system time has put ahead of now reads 0 on the display, never below.
  SetRound(RoundWarpPitchBlack, 0, -40);
  EXPECT_EQ(controls->TheScore(), "1st 0(s) - 2nd 40(s) 61(s)");
  SetRound(RoundIdle);
  settings.Score1st.clear();
  settings.Score2nd.clear();
  EXPECT_EQ(controls->TheScore(), " - ");
}

TEST_F(Controls, AMouseMovementBeyondSixteenBitsEndsThePass) {
  ReadyToLook();
  // Above 32767, the largest signed 16-bit value. The error leaves ReadInput instead of the
  // movement being cut to fit.
  input.mouse.x = 40000;
  try {
    controls->ReadInput();
    FAIL() << "expected an overflow";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, platform::kErrOverflow);
  }
}

}  // namespace

namespace {

// The session's craft when the map was not found: the camera brush was made but never loaded.
class NoWorld : public runtime::CameraBody {
 public:
  // The brush is there even without a world, so a pointer that is not null does not mean there is
  // a place to fly from.
  world::gBrush* Brush() override { return &brush; }
  runtime::gPlayer* Player() override { return nullptr; }
  world::gBrush brush{nullptr};
};

// Without a world there is no place to fly from or to: keys 1, 2 and 0 start nothing, say why
// once per press, and a round stored as running is never turned into a score.
TEST_F(Controls, WithoutAWorldNoRoundStartsOrEndsAndTheKeysSayWhy) {
  NoWorld none;
  const std::string stored = Stored("Score1st");
  // Has its own latches but shares the input, overlays, store and clock with the fixture, whose
  // own controls are not run in this test.
  gControls blind(input, *camera, none, overlays, store, clock, random);
  struct Case {
    int key;
    RoundState state;
  } cases[] = {{gControls::kKey1, RoundIdle},
               {gControls::kKey2, RoundIdle},
               {gControls::kKey0, RoundIdle},
               {gControls::kKey1, RoundWarpPitchBlack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // For the running warp these 8 seconds would make a valid score, so a missing place taken for
    // 0,0, which is home, would show up as "1st 8(s)".
    SetRound(c.state, 0, 8);
    overlays.calls.clear();
    input.Key(c.key, true);
    for (int i = 0; i < 3; ++i) blind.ReadInput();
    input.Key(c.key, false);
    // A pass with the key up ends the press, so the next case starts with a fresh one.
    blind.ReadInput();
    EXPECT_EQ(settings.Round.State(), c.state);
    EXPECT_EQ(overlays.Count("Fade " + std::string(gControls::kNoWorldMessage)), 1u);
    EXPECT_EQ(overlays.Count("Process warp 0,0"), 0u);
    EXPECT_EQ(settings.Score1st, "1st 95(s)");
    EXPECT_EQ(Stored("Score1st"), stored);
  }
}

}  // namespace
