// The installer's steps as the error trap names them: the location labels
// of the numbered steps and the rows of the copy steps' progress lines.
// Where the sequence continues after the trap is a ResumePoint.
#pragma once

#include <array>
#include <cstdint>

namespace korvanta {

// Location labels. The directory creation and the seventeen copy steps
// carry the numbers the trap tests; the other steps have labels of their
// own that the trap does not name.
namespace label {
inline constexpr uint16_t kStartUp = 10;
inline constexpr uint16_t kMainScreen = 20;
inline constexpr uint16_t kVerification = 30;
inline constexpr uint16_t kDriveChoice = 40;
inline constexpr uint16_t kIntroduction = 50;
inline constexpr uint16_t kClearForCopies = 60;
inline constexpr uint16_t kDirectory = 255;
inline constexpr uint16_t kEndScreen = 900;
}  // namespace label

inline constexpr int kCopySteps = 17;

// Copy step k (1-17): its label and the screen row of its progress line.
struct CopyStepPlace {
  uint16_t label;
  int row;
};
inline constexpr std::array<CopyStepPlace, kCopySteps> kCopyStepPlaces = {{
    {275, 12},
    {295, 13},
    {315, 14},
    {320, 15},
    {335, 16},
    {365, 17},
    {440, 18},
    {455, 19},
    {500, 20},
    {650, 13},
    {700, 14},
    {755, 15},
    {785, 16},
    {815, 17},
    {818, 18},
    {820, 19},
    {830, 20},
}};
// The copy step after which the work area is cleared for the second group.
inline constexpr int kCopyStepClearingWorkArea = 10;

// The copy step a label names, or 0 for a label of another step.
constexpr int copy_step_of_label(uint16_t label) {
  for (int step = 1; step <= kCopySteps; ++step) {
    if (kCopyStepPlaces[static_cast<size_t>(step - 1)].label == label) return step;
  }
  return 0;
}

}  // namespace korvanta
