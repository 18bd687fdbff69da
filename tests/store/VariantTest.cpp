// Conversions of database values: rounding, overflow, nulls and texts.
#include <gtest/gtest.h>

#include "platform/toolkit/RuntimeError.h"
#include "store/Variant.h"
#include "support/ExpectError.h"

using support::ExpectError;

using store::Variant;

// Runs tables of sample values through Variant's conversions and compares the outcome with the
// expected value or error number. A row pairs a Variant with what it must yield, and one loop
// checks the whole table. Expected failures go through ExpectError, which also fails the test when
// nothing is raised.
TEST(Variant, WholeNumberConversionsRoundHalvesToEven) {
  struct Case {
    Variant v;
    int32_t asLong;
  } cases[] = {
      {Variant(2.5), 2},   {Variant(3.5), 4},   {Variant(-2.5), -2},
      {Variant(2.6), 3},   {Variant("7"), 7},   {Variant(" 4.5 "), 4},
      {Variant(true), -1}, {Variant(false), 0}, {Variant(int64_t{-40}), -40},
  };
  // 2.5 and 3.5 both lie halfway and go to their even neighbours, 2 and 4; rounding halves up
  // would give 3 and 4.
  for (const Case& c : cases) EXPECT_EQ(c.v.ToLong(), c.asLong) << c.v.ToText();
}

TEST(Variant, FailuresRaiseTheirNumbers) {
  // 2147483647.5 rounds to its even neighbour 2147483648, one past the 32-bit maximum, so the
  // range must hold for the rounded value.
  struct Case {
    Variant v;
    int number;
    const char* what;
  } cases[] = {
      {Variant(), 94, "null"},
      {Variant("12abc"), 13, "not a number"},
      {Variant(""), 13, "empty text"},
      {Variant(int64_t{3'000'000'000}), 6, "beyond 32 bits"},
      {Variant(2147483647.5), 6, "rounds beyond 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectError(c.number, [&] { c.v.ToLong(); });
  }
  // 40000 fits in 32 bits but not in 16, where the maximum is 32767.
  ExpectError(6, [] { Variant(40000).ToInt(); });
  ExpectError(94, [] { Variant().ToText(); });
  ExpectError(94, [] { Variant().ToBool(); });
  ExpectError(13, [] { Variant("maybe").ToBool(); });
}

TEST(Variant, TextFormsAreLocaleFreeAndReadBack) {
  struct Case {
    Variant v;
    const char* text;
  } cases[] = {
      {Variant(60000.0), "60000"}, {Variant(0.1), "0.1"},     {Variant(-1.25), "-1.25"},
      {Variant(true), "True"},     {Variant(false), "False"}, {Variant(int64_t{42}), "42"},
      {Variant("it's"), "it's"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.ToText(), c.text);
  double awkward = 1234567.0 / 3.0;
  // The comparison is exact, so the text must carry enough digits to give back the same double.
  EXPECT_EQ(Variant(Variant(awkward).ToText()).ToDouble(), awkward);
  EXPECT_TRUE(Variant("True").ToBool());
  EXPECT_FALSE(Variant("0").ToBool());
  EXPECT_EQ(Variant(16000.4).ToInt(), 16000);
  // Any whole-number type is a whole number, not a boolean or a fraction.
  EXPECT_TRUE(Variant(size_t{7}).IsInteger());
  EXPECT_TRUE(Variant(int16_t{-7}).IsInteger());
  EXPECT_TRUE(Variant(true).IsBool());
}
