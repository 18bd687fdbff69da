// The score texts.
#include "rules/ScoreTexts.h"

#include <algorithm>

#include "rules/Limits.h"

namespace rules {

// Turns whole seconds into the score strings. The three builders print their numbers as given,
// negative ones included; only Shown limits a value.
std::string FirstScoreText(Seconds time) { return "1st " + std::to_string(time.count()) + "(s)"; }

std::string SecondScoreText(Seconds penalty, Seconds pitchBlack) {
  return "2nd " + std::to_string(penalty.count()) + "(s) " + std::to_string(pitchBlack.count()) +
         "(s)";
}

std::string FlatScoreText(int32_t first, int32_t penalty, int32_t pitchBlack) {
  return "Score: 1st " + std::to_string(first) + "(s) - 2nd " + std::to_string(penalty) + "(s) " +
         std::to_string(pitchBlack) + "(s)";
}

// A reading of -3 gives 0, one above kMaxSeconds gives kMaxSeconds, and values between pass
// unchanged.
Seconds Shown(Seconds time) { return std::clamp(time, Seconds{0}, Seconds{kMaxSeconds}); }

}  // namespace rules
