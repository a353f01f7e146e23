/*
 * Checks how DOS codes, critical codes and extended codes become the program's error numbers, each
 * against literal values written out here.
 */
#include "console/error.h"

#include <gtest/gtest.h>

namespace korvanta {
namespace {

TEST(ErrorNumbers, DosCodesMapAsTheTableSays) {
  const uint16_t expected[] = {51, 51, 53, 76, 67, 75, 51, 51, 7, 51, 51, 51, 51, 51, 51, 53, 75, 74, 53};
  for (uint16_t code = 0; code < 19; ++code) {
    EXPECT_EQ(error_from_dos_code(code), expected[code]) << "DOS code " << code;
  }
  // The table ends at code 18; the first code after it and the largest 16-bit value both give 51.
  EXPECT_EQ(error_from_dos_code(19), 51);
  EXPECT_EQ(error_from_dos_code(0xFFFF), 51);
}

TEST(ErrorNumbers, CriticalCodesMapAsTheTableSays) {
  const uint16_t expected[] = {70, 57, 71, 51, 72, 51, 72, 72, 72, 27, 72, 72, 57, 51, 51, 51};
  for (uint16_t code = 0; code < 16; ++code) {
    EXPECT_EQ(error_from_critical_code(code), expected[code]) << "critical code " << code;
  }
}

TEST(ErrorNumbers, ExtendedCodesMapThroughBothTablesAndTheFullDisk) {
  struct Case {
    uint16_t extended;
    uint16_t error;
  };
  // Extended 21 is 19 + 2, and critical code 2 gives 71. 35 is the first past the sixteen critical
  // codes.
  constexpr Case kCases[] = {
      {5, 75},  {15, 53}, {18, 53},            // a call's own code
      {19, 70}, {21, 71}, {29, 72}, {31, 57},  // 19 + a critical code
      {35, 51}, {39, 61}, {40, 51}, {0xFFFF, 51},
  };
  for (const Case& c : kCases) EXPECT_EQ(error_from_extended_code(c.extended), c.error) << c.extended;
}

}  // namespace
}  // namespace korvanta
