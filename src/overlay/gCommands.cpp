// The console's commands: parsing a line, the built-in commands and their replies.
#include "overlay/gCommands.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/scene/Device.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/toolkit/Text.h"
#include "world/Vector.h"
#include "world/gBrush.h"
#include "world/gMap.h"

namespace overlay {

namespace {

// Runs the lines entered in the console. Process splits a line into a command word and arguments,
// takes the first table entry that lists the word and calls its handler, which replies through the
// console's AddMessage. The constructor fills the table with the built-in handlers and Register
// appends more, so table order decides which entry wins. Handlers work on the session's own
// settings, map and device through references. Warp relies on ParseSingle to read its coordinates
// and on NumberText to print them.
constexpr const char* kForfeitMessage =
    "You have forfeit your score and no longer have a legit arrival time.";

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1", "-1", "true", "on" -> on; "0", "false", "off" -> off; anything else: no value.
std::optional<bool> SwitchValue(const std::string& args) {
  const std::string v = LowerAscii(platform::Trim(args));
  if (v == "-1" || v == "1" || v == "true" || v == "on") return true;
  if (v == "0" || v == "false" || v == "off") return false;
  return std::nullopt;
}

}  // namespace

gCommands::gCommands(gConsole& console, store::SettingsRecord& settings, world::gMap& map,
                     std::shared_ptr<scene::Device>& device,
                     std::function<void(const std::string&)> fadeMessage,
                     std::function<void()> quit)
    : console_(console),
      settings_(settings),
      map_(map),
      device_(device),
      fadeMessage_(std::move(fadeMessage)),
      quit_(std::move(quit)) {
  // The handlers capture `this`, so the object has to stay where it was built: the table of a copy
  // would still act on the first object. The empty help text keeps warp out of Help's list.
  table_.push_back({{"warp", "goto"}, [this](const std::string& a) { Warp(a); }, ""});
  table_.push_back(
      {{"sound", "soundenabled", "audio", "audioenabled"},
       [this](const std::string& a) { Switch(a, settings_.SoundEnabled, "SoundEnabled", nullptr); },
       "   [sound/audio] <1/0/on/off/true/false> (get or set whether sound is enabled)"});
  table_.push_back(
      {{"wire", "wireframe", "frame"},
       [this](const std::string& a) {
         Switch(a, settings_.WireFrame, "WireFrame", [this](bool on) {
           if (device_) device_->SetQuality(on ? scene::kQualityWireframe : scene::kQualityGouraud);
         });
       },
       "   [wire/wireframe] <1/0/on/off/true/false> (get or set whether rendered in wire)"});
  table_.push_back(
      {{"quit", "exit", "close"},
       [this](const std::string&) { quit_(); },
       "   [quit/exit] (completely close out the program returning image to the top table)"});
  table_.push_back(
      {{"help", "cmdlist", "?", "--?"},
       [this](const std::string&) { Help(); },
       "   [help/cmdlist] (displays this list of all the commands available for options)"});
}

// Appending gives the built-in words precedence, since Process stops at the first match. Not to be
// called from inside a handler: growing the table can move the very function that is running.
void gCommands::Register(Command command) { table_.push_back(std::move(command)); }

std::vector<std::string> gCommands::CommandWords() const {
  std::vector<std::string> words;
  for (const Command& c : table_)
    for (const std::string& w : c.Words)
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  return words;
}

void gCommands::Process(const std::string& inParams) {
  std::string args = inParams;
  std::string word = platform::SplitFirst(args, " ");
  word.erase(std::remove(word.begin(), word.end(), '/'), word.end());
  word = LowerAscii(word);
  for (const Command& c : table_) {
    if (std::find(c.Words.begin(), c.Words.end(), word) != c.Words.end()) {
      c.Handler(args);
      return;
    }
  }
  console_.AddMessage("Invalid Command");
}

void gCommands::Switch(const std::string& args, bool& setting, const char* name,
                       const std::function<void(bool)>& onChange) {
  // A missing or unknown value skips the change but not the reply, so "sound" alone works as a
  // query. onChange also runs when the new value equals the old one.
  if (std::optional<bool> v = SwitchValue(args)) {
    setting = *v;
    if (onChange) onChange(*v);
  }
  console_.AddMessage(std::string(name) + " = " + (setting ? "True" : "False"));
}

void gCommands::Help() {
  console_.AddMessage("");
  console_.AddMessage("Console Commands:");
  for (const Command& c : table_)
    if (!c.Help.empty()) console_.AddMessage(c.Help);
  console_.AddMessage("");
}

void gCommands::Warp(const std::string& args) {
  std::string rest = args;
  const std::string xText = platform::SplitFirst(rest, ",");
  float x = 0, z = 0;
  const double box = settings_.BoxSize;
  auto inside = [box](float v) { return -box < v && v < box; };
  // Both numbers are checked before anything changes, so a bad line neither moves the brush nor
  // costs the round. The bounds are exclusive: with a BoxSize of 500, 499.5 passes and 500 does
  // not.
  if (!ParseSingle(xText, x) || !ParseSingle(rest, z) || !inside(x) || !inside(z)) {
    console_.AddMessage("Invalid Coordinates");
    return;
  }
  console_.AddMessage("Warping to (" + NumberText(x) + ", " + NumberText(z) + ")");
  // On the ground, whatever height the brush had.
  if (const auto& brush = map_.CameraBrush()) brush->SetPosition(world::Vector{x, 0.0f, z}, false);
  if (settings_.Round.Running()) {
    settings_.Round.Forfeit();
    if (fadeMessage_) fadeMessage_(kForfeitMessage);
  }
}

// Checks the grammar by hand and leaves the conversion to from_chars, which alone would also
// accept "inf" and "nan" and refuse a leading "+". `value` is written only on success.
bool gCommands::ParseSingle(const std::string& text, float& value) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  // [sign] digits [. [digits]] | [sign] . digits, then [e|E [sign] digits]. While reading, the
  // decimal magnitude of the first non-zero digit is kept, to tell overflow from underflow.
  size_t i = b;
  const bool negative = i < e && text[i] == '-';
  if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t start = i;
  size_t digits = 0;
  // Counts from the decimal point: "250" gives 3, "0.5" gives 0 and "0.001" gives -2. The exponent
  // is added later, so "0.001e5" ends at 3.
  long magnitude = 0;
  bool nonZero = false;
  while (i < e && IsDigit(text[i])) {
    if (text[i] != '0') nonZero = true;
    if (nonZero) ++magnitude;
    ++i, ++digits;
  }
  if (i < e && text[i] == '.') {
    ++i;
    while (i < e && IsDigit(text[i])) {
      if (!nonZero && text[i] != '0') nonZero = true;
      if (!nonZero) --magnitude;
      ++i, ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool expNegative = i < e && text[i] == '-';
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    long exponent = 0;
    size_t expDigits = 0;
    while (i < e && IsDigit(text[i])) {
      // The cap keeps a long run of exponent digits from overflowing; a million is already far
      // outside a double's range.
      exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000L);
      ++i, ++expDigits;
    }
    if (expDigits == 0) return false;
    magnitude += expNegative ? -exponent : exponent;
  }
  if (i != e) return false;
  double v = 0;
  const auto parsed = std::from_chars(text.data() + start, text.data() + e, v);
  // from_chars reports the same error for too large and too small, so the magnitude decides:
  // "1e400" reaches 401 and is refused, "1e-400" reaches -399 and becomes 0.
  if (parsed.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return false;  // far beyond a single
    v = 0;                            // too small to tell from zero
  } else if (parsed.ec != std::errc() || parsed.ptr != text.data() + e) {
    return false;
  }
  // Tested while still a double, because converting a value outside float's range is undefined.
  // The sign is not applied yet, so one upper bound covers both directions.
  if (!std::isfinite(v) || v > FLT_MAX) return false;
  value = static_cast<float>(negative ? -v : v);
  return true;
}

std::string gCommands::NumberText(float value) {
  if (value == 0 || !std::isfinite(value))
    return value == 0 ? "0" : (std::isnan(value) ? "NaN" : "Inf");
  // Seven significant digits, then written out without an exponent or trailing zeros.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(value)));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  // The exponent tells where the point falls: before the digits (0.0001 has digits "1" and
  // exponent -4, so three zeros go between), after them (100 has "1" and 2, so two zeros follow)
  // or among them (2.5 has "25" and 0).
  if (exponent < 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
           digits.substr(static_cast<size_t>(exponent) + 1);
  }
  return out;
}

}  // namespace overlay
