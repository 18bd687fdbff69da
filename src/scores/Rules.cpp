// The score link's values and names checked against what the game can produce.
//
// Floors: the fewest whole seconds each clock can show at the end of its round. A clock counts the
// second boundaries crossed, so a round of t seconds shows at least floor(t). Both games move on
// the desktop timer's 64 ticks a second; a timer that falls behind takes one extra tick at most,
// so n ticks need at least (n - 2) / 64 seconds.
//
// Flat game (twips; the speed changes by at most 1 a tick on each axis, and starts at 0):
// - warp run: thrown at least 15000 from home on both axes, home is within 700, so each axis has
//   to close at least 15000 - 700 = 14300. After n ticks an axis has moved at most
//   1 + 2 + ... + n = n(n+1)/2; 169 * 170 / 2 = 14365 >= 14300 > 168 * 169 / 2, so 169 ticks.
//   The clock stops at the tick before: (168 - 2) / 64 = 2.6 s, floor 2.
// - ride-out penalty clock: from home at rest to 15000 away; both axes together move
//   sqrt(2) * n(n+1)/2, so n(n+1)/2 >= 10607: 146 ticks, (145 - 2) / 64 = 2.2 s, floor 2.
// - ride-out pitch black clock: from at least 15000 to within 700, moving outwards at its start
//   (the distance just grew past 15000). Along the line home the speed grows by at most sqrt(2) a
//   tick from below 0, so sqrt(2) * n(n+1)/2 >= 14300: n(n+1)/2 >= 10112, 142 ticks,
//   (141 - 2) / 64 = 2.2 s, floor 2.
//
// 3D game (world units; the camera brush moves by its velocity once a tick): the fastest step is
// forward at the top speed 170 with a sideways step of 170 / 2 and a climb of 15, together
// sqrt(170^2 + 85^2 + 15^2) = 190.7 a tick. Distances are rounded before they are compared.
// - warp run: thrown at least 15000 on both x and z (21213 away), home is below 1999.5, so at
//   least 19213.7 to go: 101 full steps fall short, 102 ticks, (102 - 2) / 64 = 1.6 s, floor 1.
// - ride-out penalty clock: from the origin to more than 15000.5: 79 ticks, 1.2 s, floor 1.
// - ride-out pitch black clock: from more than 15000.5 to below 1999.5, 13001 to go: 69 ticks,
//   (69 - 2) / 64 = 1.05 s, floor 1.
#include "scores/Rules.h"

#include <charconv>

namespace scores {

namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One time value; the error names no field yet.
std::variant<int64_t, std::string> ParseSeconds(std::string_view text, int64_t floor) {
  if (text.empty()) return int64_t{0};
  if (text[0] == '-' && IsDigits(text.substr(1))) return std::string("a time cannot be negative");
  if (!IsDigits(text)) return std::string("is not a whole number of seconds");
  // Leading zeros cannot make a small number look long.
  size_t first = text.find_first_not_of('0');
  std::string_view digits = first == std::string_view::npos ? "0" : text.substr(first);
  int64_t value = 0;
  if (digits.size() > 10 ||
      std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc() ||
      value > kMaxSeconds)
    return std::string("is larger than the game can count (at most 2147483647 seconds)");
  if (value != 0 && value < floor)
    return "is faster than the rules allow (at least " + std::to_string(floor) + " seconds)";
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

std::variant<Times, FieldError> ParseScoreLink(const Params& params) {
  auto submit = params.equal_range("Submit");
  if (submit.first == submit.second || std::next(submit.first) != submit.second)
    return FieldError{"Submit", "must be given once, as Submit=True"};
  std::string value = submit.first->second;
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value != "true") return FieldError{"Submit", "must be True"};

  Times times{};
  for (size_t i = 0; i < kTimeFields.size(); ++i) {
    const TimeField& field = kTimeFields[i];
    auto range = params.equal_range(field.key);
    if (range.first == range.second) continue;
    if (std::next(range.first) != range.second)
      return FieldError{field.key, "is given more than once"};
    auto parsed = ParseSeconds(range.first->second, field.floor);
    if (auto* reason = std::get_if<std::string>(&parsed)) return FieldError{field.key, *reason};
    times[i] = std::get<int64_t>(parsed);
  }
  // The game starts the pitch black clock of a ride-out only after its penalty clock has run.
  for (const Board& board : kBoards) {
    if (board.second >= 0 && times[board.first] == 0 && times[board.second] != 0)
      return FieldError{kTimeFields[board.first].key,
                        "cannot be 0 when the ride-out's pitch black clock ran"};
  }
  return times;
}

std::variant<std::string, FieldError> CheckName(std::string_view raw) {
  size_t begin = raw.find_first_not_of(' ');
  size_t end = raw.find_last_not_of(' ');
  std::string_view name =
      begin == std::string_view::npos ? std::string_view() : raw.substr(begin, end - begin + 1);
  if (name.empty()) return FieldError{"name", "is empty"};
  size_t characters = 0;
  for (size_t at = 0; at < name.size();) {
    char32_t code = 0;
    size_t length = Utf8Length(name, at, code);
    if (length == 0) return FieldError{"name", "is not valid UTF-8 text"};
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
      return FieldError{"name", "may not hold control characters"};
    at += length;
    if (++characters > kNameMaxCharacters)
      return FieldError{"name", "is longer than 24 characters"};
  }
  return std::string(name);
}

}  // namespace scores
