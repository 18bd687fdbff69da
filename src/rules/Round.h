// The timed round both games play: its state, its two clocks as time points and durations, and
// the one place a clock's reading becomes a score or is refused.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace rules {

using Seconds = std::chrono::seconds;
// A moment of the game's clock, to the second.
using TimePoint = std::chrono::sys_seconds;
inline TimePoint At(std::time_t t) { return TimePoint{Seconds{t}}; }

enum class RoundState : int8_t {
  Idle,            // no round under way
  WarpPitchBlack,  // warped away: the pitch black clock runs ("1st")
  Penalty,         // ride-out begun: the penalty clock runs
  PitchBlack,      // far enough after the penalty: the pitch black clock runs
  Arrived,         // home again after a pitch black clock: the times stand
  Forfeited,       // given up
};

// What a step of the round did.
enum class RoundEvent {
  None,
  PitchBlackBegun,  // far enough: the penalty stopped, the pitch black clock started
  Home,             // home: the pitch black clock stopped with a score
  Refused,          // a clock read a time no score can hold (the system clock jumped): forfeited
};

// Whether a clock's reading is one a score can hold: not negative, not beyond 32 bits.
bool IsScoreTime(Seconds s);

// Life: Idle -> StartWarp or StartRideOut (from any state) -> FarEnough (ride-out) -> Home, or
// Forfeit at any time. The caller says when the craft is far enough or home (each game has its
// own distances, rules/Limits.h); the round keeps the clocks. Times are whole seconds, counted as
// second boundaries crossed between a clock's start and `now`.
class Round {
 public:
  RoundState State() const { return state_; }
  // A clock runs: the warp run's or the ride-out's penalty or pitch black clock.
  bool Running() const;

  // The state becomes `state`, from any state. A running state starts its clock from `now` (a
  // ride-out's pitch black clock entered from its penalty stops the penalty at its reading);
  // Arrived stops a running pitch black clock at its reading. Nothing is refused here.
  void Set(RoundState state, TimePoint now);
  // The warp run: the pitch black clock from now.
  void StartWarp(TimePoint now) { Set(RoundState::WarpPitchBlack, now); }
  // The ride-out: the penalty clock from now.
  void StartRideOut(TimePoint now) { Set(RoundState::Penalty, now); }
  // In the penalty: the penalty stops at its seconds and the pitch black clock starts now.
  // Anything else: None.
  RoundEvent FarEnough(TimePoint now);
  // A pitch black clock running: it stops with its seconds, the round is Arrived. Anything else:
  // None. A reading that is no score time forfeits the round instead (Refused).
  RoundEvent Home(TimePoint now);
  // Gives up: Forfeited, the clocks stop. Their times stay as they were (each game decides what
  // a forfeit clears).
  void Forfeit();
  // A running clock that reads no score time (the system clock went back, or far ahead) ends the
  // round as Forfeited: Refused. Otherwise None.
  RoundEvent CheckClock(TimePoint now);

  // The penalty clock: its running seconds, or the last it showed.
  Seconds PenaltyTime(TimePoint now) const;
  // The pitch black clock: its running seconds, or the last it showed.
  Seconds PitchBlackTime(TimePoint now) const;
  // The running clock's seconds (zero when none runs).
  Seconds RunningTime(TimePoint now) const;

  // What each clock showed when it last stopped (zero from its round's start until then).
  Seconds LastPenalty() const { return penalty_; }
  Seconds LastPitchBlack() const { return pitchBlack_; }
  // The clocks' starts (kept after they stop, as they are stored).
  std::optional<TimePoint> PenaltyStart() const { return penaltyStart_; }
  std::optional<TimePoint> PitchBlackStart() const { return pitchBlackStart_; }

  bool operator==(const Round&) const = default;

  // A round as it was stored. A running state needs its clock's start (the caller checks;
  // without one the clock reads zero).
  static Round Restored(RoundState state, std::optional<TimePoint> penaltyStart,
                        std::optional<TimePoint> pitchBlackStart, Seconds penalty,
                        Seconds pitchBlack);

 private:
  static Seconds Since(std::optional<TimePoint> start, TimePoint now);
  RoundState state_ = RoundState::Idle;
  std::optional<TimePoint> penaltyStart_;
  std::optional<TimePoint> pitchBlackStart_;
  Seconds penalty_{0};     // the last the penalty clock showed
  Seconds pitchBlack_{0};  // the last the pitch black clock showed
};

// The 3D game stores its state as a number (GainMode): 0 no round, 1 warp run, 2 ride-out's
// penalty, 3 ride-out's pitch black. Arrived and Forfeited are stored as 0.
int16_t StoredNumber(RoundState state);
// The state of a stored number, or none for a number the game never stores.
std::optional<RoundState> FromStoredNumber(int16_t number);

}  // namespace rules
