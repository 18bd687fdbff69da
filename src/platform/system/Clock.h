// "Now" for the game, injectable so tests move time by hand; the one date-time text form.
#pragma once
#include <ctime>
#include <optional>
#include <string>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t Now() const = 0;
};

class SystemClock : public Clock {
 public:
  std::time_t Now() const override;
};

// A clock that stands still until a test sets or advances it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::time_t start = 1'700'000'000) : now_(start) {}
  std::time_t Now() const override { return now_; }
  void Set(std::time_t t) { now_ = t; }
  void Advance(long seconds) { now_ += seconds; }

 private:
  std::time_t now_;
};

// Date-time texts are "YYYY-MM-DD HH:MM:SS" in local time.
std::string FormatDateTime(std::time_t t);
// Parses that form (a date alone means midnight); nullopt when the text is not a date.
std::optional<std::time_t> ParseDateTime(const std::string& text);
// The current date-time text of `clock`.
std::string NowText(const Clock& clock);
// Whole seconds from `from` to `to` (second boundaries crossed; negative when `to` is earlier).
long SecondsBetween(std::time_t from, std::time_t to);

}  // namespace platform
