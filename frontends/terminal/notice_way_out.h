// The way out that the size notice names: while a terminal too small for
// the screen drops every key, Ctrl-C pressed three times within a second
// ends the session. The programs never see those presses, so their own
// break keys act as before once the screen fits.
#pragma once

#include <array>
#include <chrono>

namespace korvanta {

inline constexpr int kWayOutPresses = 3;
inline constexpr std::chrono::milliseconds kWayOutWindow{1000};
// How long the session gets to end through its programs' key waits before
// the frontend ends the leading process itself (a program may be in a
// pause that no key shortens).
inline constexpr std::chrono::milliseconds kWayOutGrace{1000};
inline constexpr const char* kWayOutLine =
    "ended by Ctrl-C, pressed three times at the notice that the terminal is too small";

class NoticeWayOut {
 public:
  using Clock = std::chrono::steady_clock;
  // One Ctrl-C at `at`; true when it is the third within the window.
  bool press(Clock::time_point at) {
    presses_[next_] = at;
    next_ = (next_ + 1) % kWayOutPresses;
    const Clock::time_point first = presses_[next_];  // the oldest of the last three
    return first != Clock::time_point{} && at - first <= kWayOutWindow;
  }

 private:
  std::array<Clock::time_point, kWayOutPresses> presses_{};
  int next_ = 0;
};

}  // namespace korvanta
