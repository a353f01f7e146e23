// A test suite whose tests share one X server of their own (Xvfb), started
// before the first test and stopped after the last. A test that finds
// display_up() false skips itself: without Xvfb nothing fails.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/frontends/window_test_display.h"

namespace korvanta {

struct WindowDisplaySuite : ::testing::Test {
  static void SetUpTestSuite() {
    display = std::make_unique<VirtualDisplay>();
    display->start(no_display_reason);
  }
  static void TearDownTestSuite() { display.reset(); }

  // True when the test goes on; a caller returns at once otherwise.
  static bool display_up() { return no_display_reason.empty(); }

  static inline std::unique_ptr<VirtualDisplay> display;
  static inline std::string no_display_reason;
};

}  // namespace korvanta
