// The checks for a raised error number, in place of hand-written catches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>

#include "console/error.h"

namespace korvanta {

// The error number `fn` raised; 0 when it raised none. Other exceptions
// pass through to the test.
inline uint16_t raised_error(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ErrorRaised& raised) {
    return raised.number;
  }
  return 0;
}

// Fails the test unless `fn` raises error `number`: no error, another
// number and any other exception all fail; `what` names the case.
inline void expect_error(uint16_t number, const std::function<void()>& fn, std::string_view what = {}) {
  try {
    fn();
    ADD_FAILURE() << what << (what.empty() ? "" : ": ") << "expected error " << number << ", none was raised";
  } catch (const ErrorRaised& raised) {
    EXPECT_EQ(raised.number, number) << what;
  } catch (const std::exception& other) {
    ADD_FAILURE() << what << (what.empty() ? "" : ": ") << "expected error " << number
                  << ", got an exception: " << other.what();
  }
}

}  // namespace korvanta
