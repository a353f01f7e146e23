// The host's monotonic clock in nanoseconds: the time base of the
// machine's real-time clock, of its deadlines and of the screen's readers.
#pragma once

#include <time.h>

#include <cstdint>

namespace korvanta {

inline int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace korvanta
