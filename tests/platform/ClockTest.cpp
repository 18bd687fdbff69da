// The date-time text form, durations and the injectable clock.
#include <gtest/gtest.h>

#include "platform/system/Clock.h"

// Checks that date-time text converts to a time and back, that malformed or impossible dates give
// no value, and that code handed a clock follows a fake one.
TEST(Clock, TextFormRoundTripsAndRejectsNonDates) {
  std::time_t t = 1'750'000'123;
  std::string text = platform::FormatDateTime(t);
  // "YYYY-MM-DD HH:MM:SS" is 19 characters.
  ASSERT_EQ(text.size(), 19u) << text;
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(platform::ParseDateTime(text), t);
  EXPECT_EQ(platform::ParseDateTime("2026-03-04"), platform::ParseDateTime("2026-03-04 00:00:00"));
  EXPECT_EQ(platform::ParseDateTime(" 2026-03-04  "),
            platform::ParseDateTime("2026-03-04 00:00:00"));
  EXPECT_TRUE(platform::ParseDateTime("9999-12-31 23:59:59"));
  EXPECT_TRUE(platform::ParseDateTime("2024-02-29 12:00:00"));
  // Covers fields out of range, days the month lacks (2026 is no leap year, unlike 2024 above),
  // incomplete times, trailing text and years not of four digits.
  const char* bad[] = {"",
                       "soon",
                       "2026-13-01 00:00:00",
                       "2026-01-01 24:00:00",
                       "2026-02-29 12:00:00",
                       "2026-04-31",
                       "2026-02-30 00:00:00",
                       "2026-01-01 10:00",
                       "2026-01-01 10:00:00 extra",
                       "2026-01-01 x",
                       "2026-01-01 10",
                       "-2147483648-01-01",
                       "99-01-01",
                       "10000-01-01"};
  for (const char* b : bad) EXPECT_FALSE(platform::ParseDateTime(b)) << b;
}

TEST(Clock, FakeClockDrivesNowAndDurations) {
  platform::FakeClock fake(1000);
  fake.Advance(90);
  EXPECT_EQ(fake.Now(), 1090);
  EXPECT_EQ(platform::NowText(fake), platform::FormatDateTime(1090));
  // The real clock is only compared with a moment already past, so the result does not depend on
  // the day.
  EXPECT_GT(platform::SystemClock().Now(), 1'700'000'000);
  EXPECT_EQ(platform::SecondsBetween(100, 160), 60);
  EXPECT_EQ(platform::SecondsBetween(160, 100), -60);
}
