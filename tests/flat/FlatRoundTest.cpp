// Round rules, clocks, messages, the score label and the keys of the flat game.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FlatFixture.h"

namespace flat {
namespace {

using rules::RoundState;
constexpr RoundState RoundIdle = RoundState::Idle, RoundPenalty = RoundState::Penalty,
                     RoundPitchBlack = RoundState::PitchBlack,
                     RoundWarpPitchBlack = RoundState::WarpPitchBlack,
                     RoundArrived = RoundState::Arrived, RoundForfeited = RoundState::Forfeited;

// These are virtual key codes, equal to the ASCII codes of the digits and capital letters. The
// digits are those of the main row: the keypad sends other codes, such as 96 for its 0.
constexpr int kOne = 49, kTwo = 50, kZero = 48, kN = 78, kM = 77, kEscape = 27;

// SetUp has loaded and resized the form but run no tick, so these are the texts as loading leaves
// them. The tick near the end then shows that an idle round rebuilds the same score line.
TEST_F(FlatFixture, LoadLeavesAnIdleRoundAndTheDesignTexts) {
  EXPECT_EQ(form.Round.State(), RoundIdle);
  EXPECT_FALSE(form.Round.Running());
  EXPECT_EQ(form.Label4.Caption, "");
  EXPECT_EQ(form.Label3.Caption, "Score: 1st 0(s) - 2nd 0(s) 0(s)");
  EXPECT_EQ(form.Label1.Caption,
            " UP=Forward, DOWN=Reverse, LEFT/RIGHT=Rotate, B=Breaks, SPACEBAR=Act Tough, N=Easy, "
            "M=Hard ");
  EXPECT_EQ(form.Label2.Caption,
            "A mythical black act returning to start.   \r\n1 = Warp random to a pitch black "
            "sight.   \r\n"
            "2 = Ride out to pitch black by your self.   \r\n0 = Forfeit timed score, and warp "
            "back.   \r\n");
  EXPECT_EQ(form.FieldSize, 2000000);
  // The one entry is the placeholder at index 0, which RemoveShot refuses to remove. Real shots
  // start at index 1.
  EXPECT_EQ(form.Shots.size(), 1u);
  form.Timer1_Timer();
  EXPECT_EQ(form.Label3.Caption, "Score: 1st 0(s) - 2nd 0(s) 0(s)");
}

TEST_F(FlatFixture, ScoreTextForm) {
  EXPECT_EQ(frmQuillmere::ScoreText(95, 40, 61), "Score: 1st 95(s) - 2nd 40(s) 61(s)");
  EXPECT_EQ(frmQuillmere::ScoreText(0, 123456, 7), "Score: 1st 0(s) - 2nd 123456(s) 7(s)");
}

// A ride-out uses two clocks in turn: Score2 counts the penalty until the craft is 15000 from
// home, then Score3 counts until it is back within 700. The test puts the craft in place by hand
// instead of flying it there.
TEST_F(FlatFixture, RideOutRunsThePenaltyThenThePitchBlackClockUntilHome) {
  Hold(kTwo);
  EXPECT_EQ(form.Round.State(), RoundPenalty);
  EXPECT_EQ(form.Label4.Caption, kMsgPenalty);
  EXPECT_TRUE(form.Timer2.Enabled());
  // The fake clock moves only through Advance, so the start can be compared for equality.
  EXPECT_EQ(form.Round.PenaltyStart(), rules::At(clock.Now()));

  clock.Advance(7);
  form.Timer1_Timer();
  EXPECT_EQ(form.Score2, 7);
  EXPECT_EQ(form.Label3.Caption, "Score: 1st 0(s) - 2nd 7(s) 0(s)");

  // 9000, 12000 is exactly 15000 from home.
  form.OffsetX = 9000;
  form.OffsetY = 12000;
  // This second is counted nowhere. The tick that finds the craft far enough out changes the
  // state, leaves Score2 at 7 although 8 seconds have passed, and starts the next clock from 0.
  clock.Advance(1);
  form.Timer1_Timer();
  EXPECT_EQ(form.Round.State(), RoundPitchBlack);
  EXPECT_EQ(form.Label4.Caption, kMsgPitchBlack);
  EXPECT_EQ(form.Score2, 7);  // stopped on the tick before
  EXPECT_EQ(form.Score3, 0);

  clock.Advance(5);
  form.Timer1_Timer();
  EXPECT_EQ(form.Score3, 5);
  EXPECT_EQ(form.Score2, 7);

  // 420, 560 is exactly 700 from home.
  form.OffsetX = 420;
  form.OffsetY = 560;
  // The arriving tick drops its seconds in the same way: Score3 stays 5, not 7.
  clock.Advance(2);
  form.Timer1_Timer();
  EXPECT_EQ(form.Round.State(), RoundArrived);
  EXPECT_EQ(form.Label4.Caption, kMsgHome);
  EXPECT_FALSE(form.Round.Running());
  clock.Advance(30);
  form.Timer1_Timer();
  EXPECT_EQ(form.Score2, 7);
  EXPECT_EQ(form.Score3, 5);
  EXPECT_EQ(form.Label3.Caption, "Score: 1st 0(s) - 2nd 7(s) 5(s)");
}

// Distance is measured in a straight line, so signs do not matter. 15000 or more ends the penalty
// and 700 or less brings the craft home. States without a clock ignore distance: an idle craft at
// 0, 0 does not arrive.
TEST_F(FlatFixture, DistanceThresholdsAreInclusive) {
  struct {
    RoundState state;
    int32_t x, y;
    RoundState expected;
  } cases[] = {
      {RoundPenalty, 9000, 12000, RoundPitchBlack},
      {RoundPenalty, 0, -15000, RoundPitchBlack},
      {RoundPenalty, 14999, 0, RoundPenalty},
      {RoundPitchBlack, 420, 560, RoundArrived},
      {RoundPitchBlack, 701, 0, RoundPitchBlack},
      {RoundWarpPitchBlack, -700, 0, RoundArrived},
      {RoundWarpPitchBlack, 0, 701, RoundWarpPitchBlack},
      {RoundIdle, 0, 0, RoundIdle},
      {RoundArrived, 50000, 0, RoundArrived},
      {RoundForfeited, 0, 0, RoundForfeited},
  };
  for (auto c : cases) {
    form.SetRoundState(c.state);
    form.OffsetX = c.x;
    form.OffsetY = c.y;
    form.Timer1_Timer();
    EXPECT_EQ(form.Round.State(), c.expected)
        << static_cast<int>(c.state) << " at " << c.x << "," << c.y;
  }
}

TEST_F(FlatFixture, WarpRunThrowsTheCraftFarAndCountsTheFirstScore) {
  // Values other than zero, so that the zeros expected below must come from the warp itself.
  form.Score1 = 99;
  form.SpeedX = 40;
  Hold(kOne);
  EXPECT_EQ(form.Round.State(), RoundWarpPitchBlack);
  EXPECT_EQ(form.Label4.Caption, kMsgPitchBlack);
  EXPECT_EQ(form.Score1, 0);
  EXPECT_EQ(form.SpeedX, 0);
  // Each axis is thrown at least 15000 by itself, so the craft is at least about 21213 from home
  // and cannot arrive on the tick that warps it.
  EXPECT_GE(std::abs(form.OffsetX), 15000);
  EXPECT_GE(std::abs(form.OffsetY), 15000);
  clock.Advance(95);
  form.Timer1_Timer();
  EXPECT_EQ(form.Score1, 95);
  form.OffsetX = 0;
  form.OffsetY = 0;
  form.Timer1_Timer();
  EXPECT_EQ(form.Round.State(), RoundArrived);
  EXPECT_EQ(form.Label3.Caption, "Score: 1st 95(s) - 2nd 0(s) 0(s)");
}

TEST_F(FlatFixture, WarpsLandInEveryQuadrantWithinTheFieldSize) {
  for (int size : {kN, kM}) {
    // The field size outlasts the key that chose it, and the warps below depend on it.
    Hold(size);
    const int32_t limit = size == kN ? 150000 : 2000000;
    EXPECT_EQ(form.FieldSize, limit);
    // Indexed by axis, 0 for X and 1 for Y. Together they record which signs have turned up.
    bool neg[2] = {false, false}, pos[2] = {false, false};
    form.Picture1_KeyDown(kOne, 0);
    for (int i = 0; i < 200; ++i) {
      form.Timer1_Timer();  // held: a new place every tick
      for (int axis = 0; axis < 2; ++axis) {
        const int32_t v = axis == 0 ? form.OffsetX : form.OffsetY;
        EXPECT_GE(std::abs(v), 15000);
        EXPECT_LE(std::abs(v), limit + 1);
        (v < 0 ? neg : pos)[axis] = true;
      }
    }
    form.Picture1_KeyUp(kOne, 0);
    EXPECT_TRUE(neg[0] && neg[1] && pos[0] && pos[1]);
  }
}

TEST_F(FlatFixture, HoldingOneWarpsAgainOnEveryTick) {
  form.Picture1_KeyDown(kOne, 0);
  form.Timer1_Timer();
  const int32_t x = form.OffsetX, y = form.OffsetY;
  form.Timer1_Timer();
  // Either axis may draw the same value twice, so one that differs is enough.
  EXPECT_TRUE(form.OffsetX != x || form.OffsetY != y);
}

// The penalty and pitch black states own Score2 and Score3, the warp run owns Score1. Forfeiting
// clears the scores of the clock that is running, and with none running it keeps all three.
TEST_F(FlatFixture, ForfeitZeroesTheTimesOfTheRunningClockOnly) {
  struct {
    RoundState state;
    bool clockRunning;
    int32_t s1, s2, s3;
  } cases[] = {
      {RoundPenalty, true, 11, 0, 0},         {RoundPitchBlack, true, 11, 0, 0},
      {RoundWarpPitchBlack, true, 0, 22, 33}, {RoundIdle, false, 11, 22, 33},
      {RoundArrived, false, 11, 22, 33},      {RoundForfeited, false, 11, 22, 33},
  };
  for (auto c : cases) {
    form.SetRoundState(c.state);
    ASSERT_EQ(form.Round.Running(), c.clockRunning) << static_cast<int>(c.state);
    // Set after the state, because entering a round can itself reset scores.
    form.Score1 = 11;
    form.Score2 = 22;
    form.Score3 = 33;
    // This is about 5831 from home, between the limits of 700 and 15000, so distance alone changes
    // no state on this tick.
    form.OffsetX = 5000;
    form.OffsetY = -3000;
    form.SpeedX = 9;
    form.SpeedY = -9;
    form.Picture1_KeyDown(kZero, 0);
    form.Timer1_Timer();
    form.Picture1_KeyUp(kZero, 0);
    EXPECT_EQ(form.Round.State(), RoundForfeited);
    EXPECT_EQ(form.Label4.Caption, kMsgForfeit);
    EXPECT_EQ(form.Score1, c.s1) << "from state " << static_cast<int>(c.state);
    EXPECT_EQ(form.Score2, c.s2) << "from state " << static_cast<int>(c.state);
    EXPECT_EQ(form.Score3, c.s3) << "from state " << static_cast<int>(c.state);
    EXPECT_EQ(form.OffsetX, 0);
    EXPECT_EQ(form.OffsetY, 0);
    EXPECT_EQ(form.SpeedX, 0);
    EXPECT_EQ(form.SpeedY, 0);
    EXPECT_FALSE(form.Round.Running());
  }
}

TEST_F(FlatFixture, OneDuringARideOutKeepsTheSecondScore) {
  Hold(kTwo);
  clock.Advance(4);
  form.Timer1_Timer();
  form.OffsetX = 20000;
  form.Timer1_Timer();  // pitch black clock from now
  clock.Advance(3);
  form.Timer1_Timer();
  ASSERT_EQ(form.Score2, 4);
  ASSERT_EQ(form.Score3, 3);
  Hold(kOne);
  EXPECT_EQ(form.Round.State(), RoundWarpPitchBlack);
  EXPECT_EQ(form.Score2, 4);
  EXPECT_EQ(form.Score3, 3);
}

// Key 2 must also bring the craft home. Left where the warp threw it, it would already be past
// 15000 and the penalty would end at once.
TEST_F(FlatFixture, TwoDuringAWarpRunKeepsTheFirstScore) {
  Hold(kOne);
  clock.Advance(12);
  form.Timer1_Timer();
  ASSERT_EQ(form.Score1, 12);
  Hold(kTwo);
  EXPECT_EQ(form.Round.State(), RoundPenalty);
  EXPECT_EQ(form.Score1, 12);
  EXPECT_EQ(form.OffsetX, 0);
  EXPECT_EQ(form.OffsetY, 0);
}

TEST_F(FlatFixture, Timer2ClearsTheMessageAndSwitchesItselfOff) {
  Hold(kTwo);
  ASSERT_TRUE(form.Timer2.Enabled());
  form.Timer2_Timer();
  EXPECT_FALSE(form.Timer2.Enabled());
  EXPECT_EQ(form.Label4.Caption, "");
  // Entering the idle state leaves the timer as it is.
  Hold(kTwo);
  // The timer stays on, but when it fires it only clears a text that is already empty.
  form.SetRoundState(RoundIdle);
  EXPECT_TRUE(form.Timer2.Enabled());
  EXPECT_EQ(form.Label4.Caption, "");
}

TEST_F(FlatFixture, TheMessageGoesFiveSecondsAfterTimer2WasSwitchedOnFromOff) {
  form.Timer1.SetEnabled(false);  // only the message timer runs here
  // The timer runs on the steady clock: its start lies between t0 and t1, however slow the machine.
  const int64_t t0 = pump.SteadyNowMs();
  form.SetRoundState(RoundPenalty);
  const int64_t t1 = pump.SteadyNowMs();
  form.SetRoundState(RoundPitchBlack);  // already on: the countdown goes on from the first
  // The earliest possible end is t0 + 5000 and the latest t1 + 5000, so the two calls fall clearly
  // before and after it.
  pump.ServiceTimers(t0 + 4990);
  EXPECT_EQ(form.Label4.Caption, kMsgPitchBlack);
  pump.ServiceTimers(t1 + 5001);
  EXPECT_EQ(form.Label4.Caption, "");
  EXPECT_FALSE(form.Timer2.Enabled());
}

TEST_F(FlatFixture, KeyEventsSetAndClearTheirBitsOnly) {
  struct {
    int code;
    uint16_t bit;
  } keys[] = {{38, KeyUp},    {40, KeyDown}, {39, KeyRight},  {37, KeyLeft},
              {32, KeySpace}, {66, KeyB},    {27, KeyEscape}, {49, Key1},
              {50, Key2},     {48, Key0},    {78, KeyN},      {77, KeyM}};
  uint16_t all = 0;
  for (auto k : keys) {
    form.Picture1_KeyDown(k.code, 0);
    form.Picture1_KeyDown(k.code, 1);  // a repeat, shifted: no change
    all = static_cast<uint16_t>(all | k.bit);
    EXPECT_EQ(form.KeysDown, all) << k.code;
  }
  EXPECT_FALSE(form.KeyBitSet(512));
  // Among these are neighbours of game keys (65 beside 66, 51 beside 50) and the keypad's 0, which
  // must not act as key 0.
  for (int other : {65, 51, 96, 13, 0, 512}) form.Picture1_KeyDown(other, 0);
  EXPECT_EQ(form.KeysDown, all);
  for (auto k : keys) {
    form.Picture1_KeyUp(k.code, 0);
    all = static_cast<uint16_t>(all & ~k.bit);
    EXPECT_EQ(form.KeysDown, all) << k.code;
  }
  // A second release must leave the bit clear; flipping it would set it again.
  form.Picture1_KeyUp(38, 0);
  EXPECT_EQ(form.KeysDown, 0);
}

TEST_F(FlatFixture, EscapeClosesTheWindowAndEndsTheTick) {
  form.SpeedX = 100;
  form.Picture1_KeyDown(38, 0);
  form.Picture1_KeyDown(kEscape, 0);
  form.Picture1_KeyDown(kTwo, 0);
  form.Timer1_Timer();
  EXPECT_TRUE(form.Unloaded());
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_EQ(form.SpeedX, 99);                // Up ran before Escape
  EXPECT_EQ(form.OffsetX, 0);                // the world did not move
  EXPECT_EQ(form.Round.State(), RoundIdle);  // key 2 comes after Escape
  // Calling the handler directly bypasses the disabled timer, so the handler itself must stop. Up
  // is still held and would otherwise change the speed again.
  form.Timer1_Timer();                       // a closed window ticks no more
  EXPECT_EQ(form.SpeedX, 99);
}

TEST_F(FlatFixture, AClockThatJumpsForfeitsTheRoundInsteadOfShowingAFalseTime) {
  // The system time set back, or far ahead, while a clock runs: no time of the round is kept.
  struct {
    int key;
    // Three seconds have been counted before the jump, so -4 makes the elapsed time -1, just below
    // zero. The last jump makes it 2147483651, more than an int32_t holds.
    long jump;
  } cases[] = {{kOne, -30}, {kTwo, -4}, {kOne, 2147483648L}};
  for (auto c : cases) {
    form.Score1 = 5;
    form.Score2 = 6;
    form.Score3 = 7;
    Hold(c.key);
    clock.Advance(3);
    form.Timer1_Timer();
    clock.Advance(c.jump);
    form.Timer1_Timer();
    EXPECT_EQ(form.Round.State(), RoundForfeited) << c.jump;
    EXPECT_EQ(form.Label4.Caption, kMsgForfeit);
    // A sum of 0 could hide a negative and a positive time; the check for a minimum of at least 0
    // rules that out.
    const int32_t kept = c.key == kOne ? form.Score1 : form.Score2 + form.Score3;
    EXPECT_EQ(kept, 0) << c.jump;
    EXPECT_GE(std::min({form.Score1, form.Score2, form.Score3}), 0) << c.jump;
    // Undoes the jump, so that the next case starts from an ordinary time.
    clock.Advance(-c.jump);
  }
}

}  // namespace
}  // namespace flat
