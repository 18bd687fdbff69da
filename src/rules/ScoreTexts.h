// The score texts both games, the heads-up display and the score link share.
#pragma once
#include <cstdint>
#include <string>

#include "rules/Round.h"

namespace rules {

// "1st 95(s)": the warp run's score.
std::string FirstScoreText(Seconds time);
// "2nd 40(s) 61(s)": the ride-out's penalty and pitch black clocks.
std::string SecondScoreText(Seconds penalty, Seconds pitchBlack);
// The flat game's label: "Score: 1st 95(s) - 2nd 40(s) 61(s)".
std::string FlatScoreText(int32_t first, int32_t penalty, int32_t pitchBlack);
// A clock's reading as a text may show it: never below 0, never beyond 32 bits (the round is
// refused at its next check; until then the display stands at the edge).
Seconds Shown(Seconds time);

}  // namespace rules
