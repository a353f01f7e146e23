// Where the installer's main sequence starts, and where the error trap lets
// it continue: the start, the restart point (step 6), one of the seventeen
// copy steps, or the end screen.
#pragma once

#include <cstdint>

namespace korvanta {

struct ResumePoint {
  enum class Kind : uint8_t { start, restart_point, copy_step, end_screen };

  static constexpr ResumePoint start() { return {Kind::start, 0}; }
  static constexpr ResumePoint restart_point() { return {Kind::restart_point, 0}; }
  // `step` is 1 to 17.
  static constexpr ResumePoint at_copy_step(int step) { return {Kind::copy_step, step}; }
  static constexpr ResumePoint end_screen() { return {Kind::end_screen, 0}; }

  Kind kind;
  int copy_step;  // 1-17 for Kind::copy_step, 0 otherwise

  friend constexpr bool operator==(ResumePoint, ResumePoint) = default;
};

// The console's program control carries a step as one number: the main
// sequence's own step numbers (1, 6, 13), and 100 + k for copy step k.
inline constexpr int kCopyStepNumberBase = 100;

constexpr int step_number(ResumePoint point) {
  switch (point.kind) {
    case ResumePoint::Kind::start:
      return 1;
    case ResumePoint::Kind::restart_point:
      return 6;
    case ResumePoint::Kind::copy_step:
      return kCopyStepNumberBase + point.copy_step;
    case ResumePoint::Kind::end_screen:
      return 13;
  }
  return 1;
}

constexpr ResumePoint resume_point_of(int number) {
  if (number > kCopyStepNumberBase) return ResumePoint::at_copy_step(number - kCopyStepNumberBase);
  if (number == 6) return ResumePoint::restart_point();
  if (number == 13) return ResumePoint::end_screen();
  return ResumePoint::start();
}

}  // namespace korvanta
