// The score link's values and names checked against what the game can produce.
//
// The floors come from rules/Limits.h, where each game's distances and speeds are. For the
// shipped numbers, worked by hand:
// - flat warp run: each axis closes at least 15000 - 700 = 14300 twips, its speed growing by 1 a
//   tick: 169 ticks (169 * 170 / 2 = 14365); the clock stops the tick before: (168 - 2) / 64,
//   floor 2. Ride-out: both axes together (sqrt 2 a tick) to 15000, then 14300 home: 146 and 142
//   ticks, floor 2 each.
// - 3D: the longest step of a tick is sqrt(170^2 + 85^2 + 15^2) = 190.7 units; home is below
//   1999.5 and far enough beyond 15000.5 (rounded distances). Warp run from 21213 away: 101 ticks;
//   penalty: 79; pitch black 13001 to go: 69; (n - 2) / 64 gives floor 1 each.
#include "scores/Rules.h"

#include <algorithm>
#include <charconv>

namespace scores {

namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One time value, or why it is refused (worded to follow the round's label).
std::variant<int64_t, std::string> ParseSeconds(std::string_view text, const TimeField& field) {
  if (text.empty()) return int64_t{0};
  if (text[0] == '-' && IsDigits(text.substr(1)))
    return std::string("negative, and a time cannot be");
  if (!IsDigits(text)) return std::string("not a whole number of seconds");
  // Leading zeros cannot make a small number look long.
  size_t first = text.find_first_not_of('0');
  std::string_view digits = first == std::string_view::npos ? "0" : text.substr(first);
  int64_t value = 0;
  if (digits.size() > 10 ||
      std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc() ||
      value > field.ceiling)
    return "longer than a round can take (at most " + std::to_string(field.ceiling) +
           " seconds, a day)";
  if (value != 0 && value < field.floor)
    return "faster than the rules allow (at least " + std::to_string(field.floor) + " seconds)";
  return value;
}

// Decodes one UTF-8 character at `at`; 0 on a malformed or overlong sequence or a surrogate.
size_t Utf8Length(std::string_view text, size_t at, char32_t& code) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  size_t length = c < 0x80             ? 1
                  : (c & 0xE0) == 0xC0 ? 2
                  : (c & 0xF0) == 0xE0 ? 3
                  : (c & 0xF8) == 0xF0 ? 4
                                       : 0;
  if (length == 0 || at + length > text.size()) return 0;
  code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Blanks (Unicode's white space), the characters that are drawn as nothing (zero-width spaces
// and joiners, direction marks and overrides, fillers, variation selectors, tags) and the blank
// braille pattern: a name of these alone shows as an empty row.
bool IsInvisible(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0020, 0x0020},   {0x00A0, 0x00A0},   {0x00AD, 0x00AD}, {0x034F, 0x034F},
      {0x061C, 0x061C},   {0x115F, 0x1160},   {0x1680, 0x1680}, {0x17B4, 0x17B5},
      {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F}, {0x205F, 0x206F},
      {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
  };
  for (auto [low, high] : kRanges)
    if (c >= low && c <= high) return true;
  return false;
}

}  // namespace

std::vector<BoardEntry> EntriesOf(const Times& times) {
  std::vector<BoardEntry> out;
  for (int b = 0; b < static_cast<int>(kBoards.size()); ++b) {
    const Board& board = kBoards[b];
    int64_t first = times[board.first];
    int64_t second = board.second < 0 ? 0 : times[board.second];
    if (first == 0 || (board.second >= 0 && second == 0)) continue;
    out.push_back({b, first, second, first + second});
  }
  return out;
}

std::variant<LinkTimes, FieldError> ParseScoreLink(const Params& params) {
  auto submit = params.equal_range("Submit");
  if (submit.first == submit.second || std::next(submit.first) != submit.second)
    return FieldError{"Submit", "must be given once, as Submit=True"};
  std::string value = submit.first->second;
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value != "true") return FieldError{"Submit", "must be True"};

  LinkTimes link;
  for (size_t i = 0; i < kTimeFields.size(); ++i) {
    const TimeField& field = kTimeFields[i];
    auto range = params.equal_range(field.key);
    if (range.first == range.second) continue;
    if (std::next(range.first) != range.second) {
      link.refused.push_back({i, "given more than once"});
      continue;
    }
    auto parsed = ParseSeconds(range.first->second, field);
    if (auto* reason = std::get_if<std::string>(&parsed))
      link.refused.push_back({i, std::move(*reason)});
    else
      link.times[i] = std::get<int64_t>(parsed);
  }
  // The game starts the pitch black clock of a ride-out only after its penalty clock has run. A
  // penalty clock that was itself refused already keeps the ride-out off the boards.
  for (const Board& board : kBoards) {
    if (board.second < 0 || link.times[board.first] != 0 || link.times[board.second] == 0) continue;
    bool refused = false;
    for (const Refusal& r : link.refused) refused = refused || r.field == size_t(board.first);
    if (!refused)
      link.refused.push_back(
          {size_t(board.first), "missing, though the ride-out's pitch black clock ran"});
  }
  std::sort(link.refused.begin(), link.refused.end(),
            [](const Refusal& a, const Refusal& b) { return a.field < b.field; });
  return link;
}

std::variant<std::string, FieldError> CheckName(std::string_view raw) {
  size_t begin = raw.find_first_not_of(' ');
  size_t end = raw.find_last_not_of(' ');
  std::string_view name =
      begin == std::string_view::npos ? std::string_view() : raw.substr(begin, end - begin + 1);
  if (name.empty()) return FieldError{"name", "is empty"};
  size_t characters = 0;
  bool visible = false;
  for (size_t at = 0; at < name.size();) {
    char32_t code = 0;
    size_t length = Utf8Length(name, at, code);
    if (length == 0) return FieldError{"name", "is not valid UTF-8 text"};
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
      return FieldError{"name", "may not hold control characters"};
    visible = visible || !IsInvisible(code);
    at += length;
    if (++characters > kNameMaxCharacters)
      return FieldError{"name", "is longer than 24 characters"};
  }
  if (!visible) return FieldError{"name", "has no visible character"};
  return std::string(name);
}

}  // namespace scores
