/*
 * Checks how the starter's command text becomes a flag and two numbers, at three levels. The table
 * runs whole texts through read_starter_command_line, which returns the skip flag and fills the
 * hand-over block, or raises an error. Two tests look at the positions and pieces that parsing
 * finds. The last ones check the number reading and the rounding, whose rules explain many results
 * in the table.
 */
#include "starter/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "console/error.h"
#include "starter/number_value.h"
#include "tests/support/expect_error.h"

namespace korvanta {
namespace {

constexpr int kNoError = 0;

// In rows with an error the numbers are only fillers, as the test compares them just for texts
// that are accepted.
struct LineCase {
  std::string_view command;
  bool skip_vga;
  // When the text supplies the numbers, given is 1 and defaulted 0. Otherwise the pair 10 and 20
  // is used and the two flags are the other way round.
  int16_t first, second, given, defaulted;
  int error;
};

// No more than two slashes count: "/X /M3:4 /V" finds the numbers but not the V. Without a colon,
// or with nothing before it, the defaults stand, whereas "/M5:" is an error. Rounding comes before
// the range check of 1 to 32767: 0.6 becomes 1 and passes, 0.5 becomes 0 and fails.
constexpr LineCase kLines[] = {
    {"", false, 10, 20, 0, 1, kNoError},
    {"/v", true, 10, 20, 0, 1, kNoError},
    {"/VGA", true, 10, 20, 0, 1, kNoError},
    {"/M10:20", false, 10, 20, 1, 0, kNoError},
    {"/m 7:9", false, 7, 9, 1, 0, kNoError},
    {"/V /M3:4", true, 3, 4, 1, 0, kNoError},
    {"/M3:4 /V", true, 3, 4, 1, 0, kNoError},
    {"/M10:20 /V", true, 10, 20, 1, 0, kNoError},
    {"/X /M3:4 /V", false, 3, 4, 1, 0, kNoError},
    {"/M3:4 /M5:6", false, 3, 4, 1, 0, kNoError},
    {"/M0:5", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M5:0", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M5:", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M40000:5", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/Mabc:5", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M:5", false, 10, 20, 0, 1, kNoError},
    {"/M5", false, 10, 20, 0, 1, kNoError},
    {"C: /M3:4", false, 10, 20, 0, 1, kNoError},
    {"/M2.5:1.4", false, 2, 1, 1, 0, kNoError},
    {"/M0.6:3", false, 1, 3, 1, 0, kNoError},
    {"/M-1:5", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"A:B 3", false, 10, 20, 0, 1, kNoError},
    // Beyond the listed cases: the edges of the range, an exponent, the
    // blanks, tabs and line feeds before a number, a slash at the end, and
    // numbers beyond the signed 32-bit conversion, which fails itself with
    // error 6 (the largest that converts is still 102).
    {"/M1:32767", false, 1, 32767, 1, 0, kNoError},
    {"/M32768:1", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M0.5:1", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M1.5:3.5", false, 2, 4, 1, 0, kNoError},
    {"/M1E2:25D-1", false, 100, 2, 1, 0, kNoError},
    {"/M\t\n 8:+9", false, 8, 9, 1, 0, kNoError},
    {"/V/", true, 10, 20, 0, 1, kNoError},
    {"/M99999999999:5", false, 0, 0, 0, 0, error::kOutOfRange},
    {"/M1E999:5", false, 0, 0, 0, 0, error::kOutOfRange},
    {"/M5:-1E999", false, 0, 0, 0, 0, error::kOutOfRange},
    {"/M2147483647:5", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M2147483648:5", false, 0, 0, 0, 0, error::kOutOfRange},
    {"/M-2147483648:5", false, 0, 0, 0, 0, error::kBadCommandLine},
    {"/M-2147483649:5", false, 0, 0, 0, 0, error::kOutOfRange},
};

TEST(CommandLine, EachCaseGivesItsValuesOrItsError) {
  for (const LineCase& line : kLines) {
    SCOPED_TRACE(std::string("command text \"") + std::string(line.command) + "\"");
    // A new block for each text, so values from an earlier row cannot make a later one pass.
    HandOverBlock block;
    bool skip_vga = false;
    EXPECT_EQ(raised_error([&] { skip_vga = read_starter_command_line(line.command, block); }), line.error);
    if (line.error != kNoError) continue;
    EXPECT_EQ(skip_vga, line.skip_vga);
    EXPECT_EQ(block.mFirst, line.first);
    EXPECT_EQ(block.mSecond, line.second);
    EXPECT_EQ(block.mGiven, line.given);
    EXPECT_EQ(block.mDefaulted, line.defaulted);
  }
}

TEST(CommandLine, TheSecondNumberTextRunsToTheEndOfTheCommandText) {
  // Positions count from 1: the slashes are characters 1 and 9, the colon is character 5, and the
  // first number starts at character 3, behind the M.
  const CommandLineParts parts = parse_starter_command_line("/M10:20 /V");
  EXPECT_EQ(parts.first_slash, 1u);
  EXPECT_EQ(parts.second_slash, 9u);
  EXPECT_EQ(parts.colon, 5u);
  EXPECT_EQ(parts.mStart, 3u);
  EXPECT_EQ(parts.first_number_text, "10");
  // The trailing " /V" does no harm, because number_value reads only the front of a text: "4 /V"
  // gives 4.
  EXPECT_EQ(parts.second_number_text, "20 /V");
}

TEST(CommandLine, AColonWithoutASlashIsNotLookedFor) {
  const CommandLineParts parts = parse_starter_command_line("C:");
  // 0 means not found, which no real position can be. The colon at position 2 goes unreported
  // because there is no slash.
  EXPECT_EQ(parts.first_slash, 0u);
  EXPECT_EQ(parts.colon, 0u);
}

struct NumberCase {
  std::string_view text;
  double value;
};

TEST(NumberValue, ReadsTheNumberAtTheFrontOfTheText) {
  // Blanks, tabs and line feeds in front are skipped, and reading stops at the first character
  // that does not fit. D works as an exponent letter like E, an exponent without digits is
  // dropped, so "1E+" gives 1, and a text with no number gives 0.
  const NumberCase kNumbers[] = {
      {"", 0},        {"abc", 0},    {"-", 0},   {".", 0},      {" \t\n42", 42}, {"+7x", 7},
      {"-2.5", -2.5}, {".25", 0.25}, {"3.", 3},  {"1e3", 1000}, {"1D2", 100},    {"2E-1", 0.2},
      {"1E", 1},      {"1E+", 1},    {"1 2", 1}, {"4 /V", 4},   {"12:3", 12},    {"--1", 0},
  };
  for (const NumberCase& number : kNumbers) {
    SCOPED_TRACE(std::string("text \"") + std::string(number.text) + "\"");
    EXPECT_DOUBLE_EQ(number_value(number.text), number.value);
  }
}

TEST(NumberValue, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(rounded_int32(0.5), 0);
  EXPECT_EQ(rounded_int32(1.5), 2);
  EXPECT_EQ(rounded_int32(2.5), 2);
  EXPECT_EQ(rounded_int32(-2.5), -2);
  EXPECT_EQ(rounded_int32(0.6), 1);
  EXPECT_EQ(rounded_int32(2147483647.0), 2147483647);
  // The lowest value is written as a subtraction because 2147483648 does not fit an int, and the
  // minus sign would be applied only afterwards.
  EXPECT_EQ(rounded_int32(-2147483648.0), -2147483647 - 1);
  // One past the largest value gives no result instead of wrapping round to a negative number.
  EXPECT_EQ(rounded_int32(2147483648.0), std::nullopt);
  EXPECT_EQ(rounded_int32(std::numeric_limits<double>::infinity()), std::nullopt);
}

}  // namespace
}  // namespace korvanta
