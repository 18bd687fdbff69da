// The round's clocks: what each step shows, and the readings no score may hold.
#include "rules/Round.h"

#include <gtest/gtest.h>

#include "rules/Limits.h"
#include "rules/ScoreTexts.h"

namespace {

using rules::Round;
using rules::RoundEvent;
using rules::RoundState;
using rules::Seconds;

const rules::TimePoint kT = rules::At(1'750'000'000);

TEST(Round, ARideOutStopsEachClockAtItsReading) {
  Round r;
  EXPECT_FALSE(r.Running());
  r.StartRideOut(kT);
  EXPECT_EQ(r.State(), RoundState::Penalty);
  EXPECT_EQ(r.RunningTime(kT + Seconds{7}), Seconds{7});
  EXPECT_EQ(r.Home(kT + Seconds{7}), RoundEvent::None) << "home before far enough ends nothing";
  EXPECT_EQ(r.FarEnough(kT + Seconds{7}), RoundEvent::PitchBlackBegun);
  EXPECT_EQ(r.FarEnough(kT + Seconds{8}), RoundEvent::None);
  EXPECT_EQ(r.PenaltyTime(kT + Seconds{100}), Seconds{7});
  EXPECT_EQ(r.PitchBlackTime(kT + Seconds{10}), Seconds{3});
  EXPECT_EQ(r.Home(kT + Seconds{12}), RoundEvent::Home);
  EXPECT_EQ(r.State(), RoundState::Arrived);
  EXPECT_FALSE(r.Running());
  EXPECT_EQ(rules::SecondScoreText(r.LastPenalty(), r.LastPitchBlack()), "2nd 7(s) 5(s)");
  EXPECT_EQ(r.RunningTime(kT + Seconds{500}), Seconds{0});
  // A warp run after it: the pitch black clock from its own start, the penalty as it was.
  r.StartWarp(kT + Seconds{20});
  EXPECT_EQ(r.Home(kT + Seconds{29}), RoundEvent::Home);
  EXPECT_EQ(rules::FirstScoreText(r.LastPitchBlack()), "1st 9(s)");
}

// The system clock moved back, or far ahead, while a clock ran: the round is forfeit, and the
// last times shown stay as they were.
TEST(Round, AReadingNoScoreCanHoldForfeitsTheRound) {
  const Seconds max{rules::kMaxSeconds};
  struct Case {
    const char* name;
    RoundState start;
    Seconds at;  // when the round is checked, from its start
    bool far;    // the check: far enough, or home
    RoundEvent event;
  } cases[] = {
      {"warp run home before it began", RoundState::WarpPitchBlack, Seconds{-1}, false,
       RoundEvent::Refused},
      {"warp run home at the top of 32 bits", RoundState::WarpPitchBlack, max, false,
       RoundEvent::Home},
      {"warp run home past 32 bits", RoundState::WarpPitchBlack, max + Seconds{1}, false,
       RoundEvent::Refused},
      {"penalty far enough before it began", RoundState::Penalty, Seconds{-90}, true,
       RoundEvent::Refused},
      {"penalty far enough past 32 bits", RoundState::Penalty, max + Seconds{1}, true,
       RoundEvent::Refused},
      {"pitch black home before it began", RoundState::PitchBlack, Seconds{-5}, false,
       RoundEvent::Refused},
      {"at its start", RoundState::PitchBlack, Seconds{0}, false, RoundEvent::Home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Round r = Round::Restored(c.start, kT, kT, Seconds{4}, Seconds{6});
    const rules::TimePoint now = kT + c.at;
    EXPECT_EQ(r.CheckClock(now) == RoundEvent::Refused, c.event == RoundEvent::Refused);
    r = Round::Restored(c.start, kT, kT, Seconds{4}, Seconds{6});
    EXPECT_EQ(c.far ? r.FarEnough(now) : r.Home(now), c.event);
    if (c.event == RoundEvent::Refused) {
      EXPECT_EQ(r.State(), RoundState::Forfeited);
      EXPECT_EQ(r.LastPenalty(), Seconds{4});
      EXPECT_EQ(r.LastPitchBlack(), Seconds{6});
    }
  }
  // A penalty no clock shows (a stored one) cannot make a ride-out's score either.
  Round r = Round::Restored(RoundState::PitchBlack, kT, kT, Seconds{-3}, Seconds{0});
  EXPECT_EQ(r.Home(kT + Seconds{10}), RoundEvent::Refused);
}

TEST(Round, TheDisplayNeverShowsAReadingNoScoreCanHold) {
  EXPECT_EQ(rules::Shown(Seconds{-90}), Seconds{0});
  EXPECT_EQ(rules::Shown(Seconds{12}), Seconds{12});
  EXPECT_EQ(rules::Shown(Seconds{rules::kMaxSeconds + 9}), Seconds{rules::kMaxSeconds});
}

TEST(Round, TheStoredNumbersOfTheThreeDimensionalGame) {
  struct Case {
    RoundState state;
    int16_t number;
    RoundState back;
  } cases[] = {
      {RoundState::Idle, 0, RoundState::Idle},
      {RoundState::WarpPitchBlack, 1, RoundState::WarpPitchBlack},
      {RoundState::Penalty, 2, RoundState::Penalty},
      {RoundState::PitchBlack, 3, RoundState::PitchBlack},
      {RoundState::Arrived, 0, RoundState::Idle},
      {RoundState::Forfeited, 0, RoundState::Idle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules::StoredNumber(c.state), c.number);
    EXPECT_EQ(rules::FromStoredNumber(c.number), c.back);
  }
  for (int16_t other : {-1, 4, 7, -32768, 32767}) EXPECT_FALSE(rules::FromStoredNumber(other));
}

}  // namespace
