// Conversions of database values to the types the game reads them as.
#include "store/Variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"

namespace store {

namespace {

constexpr int kErrInvalidUseOfNull = 94;

// Strips only spaces and tabs, so a text ending in a line break still fails as a number. A text of
// blanks alone comes back empty.
std::string TrimSpaces(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A numeric text as a number, independent of the locale; 13 when it is not one.
double TextToNumber(const std::string& text) {
  std::string t = TrimSpaces(text);
  if (EqualsNoCase(t, "True")) return -1.0;  // the game's True is -1 as a number
  if (EqualsNoCase(t, "False")) return 0.0;
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars accepts a leading minus but no plus, so the plus is stepped over first.
  if (b != e && *b == '+') ++b;
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be used up: "12abc" stops at the "a" and is refused. from_chars also reads
  // "inf" and "nan", which the finite test turns away, and "1e999" comes back as a range error, so
  // it raises 13 here and not 6.
  if (b == e || ec != std::errc() || p != e || !std::isfinite(v))
    platform::Raise(platform::kErrTypeMismatch);
  return v;
}

}  // namespace

double Variant::ToDouble() const {
  if (IsNull()) platform::Raise(kErrInvalidUseOfNull);
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* b = std::get_if<bool>(&v_)) return *b ? -1.0 : 0.0;
  // Null, both number kinds and boolean are dealt with above, so only text is left.
  return TextToNumber(std::get<std::string>(v_));
}

int32_t Variant::ToLong() const {
  if (auto* i = std::get_if<int64_t>(&v_)) {
    if (*i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
      platform::Raise(platform::kErrOverflow);
    return static_cast<int32_t>(*i);
  }
  return platform::CLng(ToDouble());
}

int64_t Variant::ToInt64() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  double d = platform::RoundHalfEven(ToDouble());
  // The upper bound is 2^63 itself and is excluded, because the largest int64_t has no exact
  // double and would round up to it. Written as a negated test so that a NaN fails too.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    platform::Raise(platform::kErrOverflow);
  return static_cast<int64_t>(d);
}

int16_t Variant::ToInt() const {
  if (auto* i = std::get_if<int64_t>(&v_)) {
    if (*i < std::numeric_limits<int16_t>::min() || *i > std::numeric_limits<int16_t>::max())
      platform::Raise(platform::kErrOverflow);
    return static_cast<int16_t>(*i);
  }
  return platform::CInt(ToDouble());
}

float Variant::ToSingle() const {
  double d = ToDouble();
  // Tested before narrowing, since converting a double beyond float's range is undefined.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    platform::Raise(platform::kErrOverflow);
  return static_cast<float>(d);
}

std::string Variant::ToText() const {
  if (IsNull()) platform::Raise(kErrInvalidUseOfNull);
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  if (auto* b = std::get_if<bool>(&v_)) return *b ? "True" : "False";
  // Room for the longest results: 20 characters for an int64_t and 24 for a double in shortest
  // form, so to_chars cannot run out of space.
  char buf[64];
  std::to_chars_result r;
  if (auto* i = std::get_if<int64_t>(&v_))
    r = std::to_chars(buf, buf + sizeof buf, *i);
  else
    r = std::to_chars(buf, buf + sizeof buf, std::get<double>(v_));
  return std::string(buf, r.ptr);
}

bool Variant::ToBool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  // Text is read as a number here: "True" arrives as -1 and gives true, "0.0" gives false, "0.5"
  // gives true.
  return ToDouble() != 0.0;
}

}  // namespace store
