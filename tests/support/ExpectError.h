// Checks that code raises the game's error with the number the game reports.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "platform/toolkit/RuntimeError.h"

namespace support {

// Expects `f` to raise a RuntimeError with `number`.
template <class F>
void ExpectError(int number, F&& f) {
  try {
    f();
    ADD_FAILURE() << "expected error " << number << ", nothing raised";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number, number) << e.description;
  }
}

// The number of the RuntimeError `f` raises; 0 when it raises none.
inline int ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace support
