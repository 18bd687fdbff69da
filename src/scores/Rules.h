// The six times of the game's score link, what the game can produce for each, and the four boards.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/Limits.h"

namespace scores {

// The game keeps every time as a 32-bit signed number of whole seconds.
inline constexpr int64_t kMaxSeconds = rules::kMaxSeconds;

// No round is played for longer than a day: a larger time is a made-up one, and a single one
// would squash every chart's axis.
inline constexpr int64_t kCeilingSeconds = 86400;

// One value of the link, in the order the game writes them. `floor` is the fewest seconds the
// round's clock can show when the round is played to its end, worked out from the games' own
// distances and speeds (rules/Limits.h); `ceiling` the most a board takes.
struct TimeField {
  const char* key;
  const char* label;
  int64_t floor;
  int64_t ceiling = kCeilingSeconds;
};
inline constexpr std::array<TimeField, 6> kTimeFields = {{
    {"i2dScore1", "Flat game, warp run", rules::floors::FlatWarp()},
    {"i2dScore2", "Flat game, ride-out penalty clock", rules::floors::FlatPenalty()},
    {"i2dScore3", "Flat game, ride-out pitch black clock", rules::floors::FlatPitchBlack()},
    {"i3dScore1", "3D game, warp run", rules::floors::ThreeDWarp()},
    {"i3dScore2", "3D game, ride-out penalty clock", rules::floors::ThreeDPenalty()},
    {"i3dScore3", "3D game, ride-out pitch black clock", rules::floors::ThreeDPitchBlack()},
}};

// The six values; 0 means "not played" (absent, empty or the stored default 0).
using Times = std::array<int64_t, 6>;

// A board ranks one round of one game. A warp run is its one clock (`second` < 0), a ride-out
// the sum of its two clocks.
struct Board {
  const char* id;
  const char* title;
  int first;
  int second;
};
inline constexpr std::array<Board, 4> kBoards = {{
    {"flat-warp", "Flat game: warp run", 0, -1},
    {"flat-rideout", "Flat game: ride-out", 1, 2},
    {"3d-warp", "3D game: warp run", 3, -1},
    {"3d-rideout", "3D game: ride-out", 4, 5},
}};

// What one submission puts on one board.
struct BoardEntry {
  int board;  // index into kBoards
  int64_t first;
  int64_t second;  // 0 for a warp run
  int64_t total;
};
// The boards these times enter: a warp run that was played, a ride-out whose two clocks both ran
// (a penalty clock alone is a ride-out given up before the pitch black clock).
std::vector<BoardEntry> EntriesOf(const Times& times);

// Why a request was refused, naming the field at fault.
struct FieldError {
  std::string field;
  std::string reason;
};

// Query parameters, as decoded by the HTTP layer (a key may come more than once).
using Params = std::multimap<std::string, std::string>;

// A time of the link that cannot be posted: its index into kTimeFields and why, worded to follow
// the field's label ("Flat game, warp run: faster than the rules allow ...").
struct Refusal {
  size_t field;
  std::string reason;
};

// What a link brings: the times that can be posted (a refused one reads 0, not played) and the
// refused ones, so that one bad value does not hold back the other rounds.
struct LinkTimes {
  Times times{};
  std::vector<Refusal> refused;
};

// The score link's values: Submit=True and the six times, each empty, absent or a whole number
// of seconds that the game can produce. Only a link without Submit=True is refused as a whole.
std::variant<LinkTimes, FieldError> ParseScoreLink(const Params& params);

inline constexpr size_t kNameMaxCharacters = 24;
// The name a player typed, without blanks around it: 1 to 24 characters of valid UTF-8 with no
// control characters and at least one visible character (not only blanks, zero-width or other
// format characters). Returns the reason when it is not one.
std::variant<std::string, FieldError> CheckName(std::string_view raw);

}  // namespace scores
