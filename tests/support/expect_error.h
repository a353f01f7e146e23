// The check for a raised error number, in place of a hand-written catch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>

#include "console/error.h"

namespace korvanta {

// Fails the test (at the caller's line, through SCOPED_TRACE or the
// message) unless `fn` raises error `number`: no error, another number and
// any other exception all fail.
inline void expect_error(uint16_t number, const std::function<void()>& fn) {
  try {
    fn();
    ADD_FAILURE() << "expected error " << number << ", none was raised";
  } catch (const ErrorRaised& raised) {
    EXPECT_EQ(raised.number, number) << "raised the wrong error";
  } catch (const std::exception& other) {
    ADD_FAILURE() << "expected error " << number << ", got an exception: " << other.what();
  }
}

}  // namespace korvanta
