// Rounding halves to even and narrowing with overflow.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"

// The ties tell this apart from rounding half up: 2.5 goes to 2 and -2.5 to -2. 1e15 + 0.5 is
// still exact in a double, so it is a true tie and goes to the even 1e15.
TEST(Numbers, RoundHalfEven) {
  struct Case {
    double in, out;
  } cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},    {-0.5, 0}, {-1.5, -2},        {-2.5, -2},
               {2.49, 2}, {2.51, 3}, {-2.51, -3}, {7, 7},    {1e15 + 0.5, 1e15}};
  for (const Case& c : cases) EXPECT_EQ(platform::RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numbers, NarrowingOverflowRaisesError6) {
  // The range is judged after rounding: 32767.4 becomes 32767 and fits, and -32768.5 ties to the
  // even -32768, while 32767.5 ties to 32768 and overflows.
  EXPECT_EQ(platform::CInt(32767.4), 32767);
  EXPECT_EQ(platform::CInt(-32768.5), -32768);
  EXPECT_EQ(platform::CLng(2147483646.5), 2147483646);
  double bad[] = {32767.5, -32769, NAN};
  for (double v : bad) {
    try {
      platform::CInt(v);
      ADD_FAILURE() << v << " must overflow";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.number, 6);
      EXPECT_EQ(e.description, "Overflow");
    }
  }
  EXPECT_THROW(platform::CLng(2147483647.5), platform::RuntimeError);
  EXPECT_THROW(platform::CLng(-2147483649.0), platform::RuntimeError);
  EXPECT_THROW(platform::CLng(INFINITY), platform::RuntimeError);
}
