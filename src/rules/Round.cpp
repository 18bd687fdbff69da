// The round's states and clocks.
#include "rules/Round.h"

#include "rules/Limits.h"

namespace rules {

// Runs a timed round as a state machine over two clocks, each kept as a start point and a last
// reading. FarEnough, Home and CheckClock test the running clock with IsScoreTime and forfeit the
// round if it fails, while Set changes state without any such test. A running clock's time is
// worked out from its start and `now`; a stopped one shows its kept reading. The functions at the
// end turn states into stored numbers and back.
bool IsScoreTime(Seconds s) { return s.count() >= 0 && s.count() <= kMaxSeconds; }

bool Round::Running() const {
  return state_ == RoundState::WarpPitchBlack || state_ == RoundState::Penalty ||
         state_ == RoundState::PitchBlack;
}

void Round::Set(RoundState state, TimePoint now) {
  switch (state) {
    case RoundState::Penalty:
      penaltyStart_ = now;
      penalty_ = pitchBlack_ = Seconds{0};
      break;
    case RoundState::PitchBlack:
      // state_ still holds the state being left, which is why it is assigned only after the
      // switch. A penalty begun at second 100 and left at 130 keeps 30.
      if (state_ == RoundState::Penalty) penalty_ = Since(penaltyStart_, now);
      [[fallthrough]];
    case RoundState::WarpPitchBlack:
      pitchBlackStart_ = now;
      pitchBlack_ = Seconds{0};
      break;
    case RoundState::Arrived:
      if (state_ == RoundState::WarpPitchBlack || state_ == RoundState::PitchBlack)
        pitchBlack_ = Since(pitchBlackStart_, now);
      break;
    case RoundState::Idle:
    case RoundState::Forfeited:
      break;
  }
  state_ = state;
}

RoundEvent Round::FarEnough(TimePoint now) {
  if (state_ != RoundState::Penalty) return RoundEvent::None;
  const Seconds penalty = Since(penaltyStart_, now);
  // Tested before Set, which would keep a bad reading: a start at 100 with now at 90 gives -10.
  if (!IsScoreTime(penalty)) {
    Forfeit();
    return RoundEvent::Refused;
  }
  Set(RoundState::PitchBlack, now);
  return RoundEvent::PitchBlackBegun;
}

RoundEvent Round::Home(TimePoint now) {
  if (state_ != RoundState::WarpPitchBlack && state_ != RoundState::PitchBlack)
    return RoundEvent::None;
  const Seconds time = Since(pitchBlackStart_, now);
  // The stopped penalty is tested as well, since Restored takes its readings unchecked.
  if (!IsScoreTime(time) || !IsScoreTime(penalty_)) {
    Forfeit();
    return RoundEvent::Refused;
  }
  Set(RoundState::Arrived, now);
  return RoundEvent::Home;
}

void Round::Forfeit() { state_ = RoundState::Forfeited; }

RoundEvent Round::CheckClock(TimePoint now) {
  if (!Running() || IsScoreTime(RunningTime(now))) return RoundEvent::None;
  Forfeit();
  return RoundEvent::Refused;
}

// A missing start reads as zero, which is a valid score time, so CheckClock lets such a round run
// on.
Seconds Round::Since(std::optional<TimePoint> start, TimePoint now) {
  return start ? now - *start : Seconds{0};
}

Seconds Round::PenaltyTime(TimePoint now) const {
  return state_ == RoundState::Penalty ? Since(penaltyStart_, now) : penalty_;
}

Seconds Round::PitchBlackTime(TimePoint now) const {
  return state_ == RoundState::WarpPitchBlack || state_ == RoundState::PitchBlack
             ? Since(pitchBlackStart_, now)
             : pitchBlack_;
}

Seconds Round::RunningTime(TimePoint now) const {
  switch (state_) {
    case RoundState::Penalty:
      return PenaltyTime(now);
    case RoundState::WarpPitchBlack:
    case RoundState::PitchBlack:
      return PitchBlackTime(now);
    default:
      return Seconds{0};
  }
}

Round Round::Restored(RoundState state, std::optional<TimePoint> penaltyStart,
                      std::optional<TimePoint> pitchBlackStart, Seconds penalty,
                      Seconds pitchBlack) {
  Round r;
  r.state_ = state;
  r.penaltyStart_ = penaltyStart;
  r.pitchBlackStart_ = pitchBlackStart;
  r.penalty_ = penalty;
  r.pitchBlack_ = pitchBlack;
  return r;
}

// Idle, Arrived and Forfeited all become 0, so a finished round is read back as Idle.
int16_t StoredNumber(RoundState state) {
  switch (state) {
    case RoundState::WarpPitchBlack:
      return 1;
    case RoundState::Penalty:
      return 2;
    case RoundState::PitchBlack:
      return 3;
    default:
      return 0;
  }
}

std::optional<RoundState> FromStoredNumber(int16_t number) {
  switch (number) {
    case 0:
      return RoundState::Idle;
    case 1:
      return RoundState::WarpPitchBlack;
    case 2:
      return RoundState::Penalty;
    case 3:
      return RoundState::PitchBlack;
    default:
      return std::nullopt;
  }
}

}  // namespace rules
