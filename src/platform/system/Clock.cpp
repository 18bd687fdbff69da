// System and fake clocks, and the date-time text form.
#include "platform/system/Clock.h"

#include <cstdio>

namespace platform {

std::time_t SystemClock::Now() const { return std::time(nullptr); }

std::string FormatDateTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::optional<std::time_t> ParseDateTime(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0, dateEnd = 0;
  char tail = 0;
  int n = std::sscanf(text.c_str(), " %d-%d-%d%n %d:%d:%d %c", &y, &mo, &d, &dateEnd, &h, &mi, &s,
                      &tail);
  if (n != 3 && n != 6) return std::nullopt;
  // A date alone must be followed by blanks only, not by a time that failed to read.
  if (n == 3 && text.find_first_not_of(' ', static_cast<size_t>(dateEnd)) != std::string::npos)
    return std::nullopt;
  // Years as far as dates go (100 to 9999); a wild year would overflow the calendar arithmetic.
  if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 59)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime rolls a day past the month's end into the next month (02-30 -> 03-02): not a date.
  if (tm.tm_mday != d || tm.tm_mon != mo - 1) return std::nullopt;
  return t;
}

std::string NowText(const Clock& clock) { return FormatDateTime(clock.Now()); }

long SecondsBetween(std::time_t from, std::time_t to) { return static_cast<long>(to - from); }

}  // namespace platform
