#include "console/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvanta {
namespace {

struct NumberCase {
  double number;
  std::string_view text;
};
const NumberCase kNumbers[] = {
    // Byte counts, the only numbers the programs show: sign place, digits.
    {850000, " 850000"},
    {0, " 0"},
    {-0.0, " 0"},
    {53, " 53"},
    {-53, "-53"},
    {9999999999, " 9999999999"},
    {1234567890123456, " 1234567890123456"},
    // Other values: the shortest digits that read back, no leading zero.
    {0.5, " .5"},
    {-1.25, "-1.25"},
    {0.001, " .001"},
    {0.1 + 0.2, " .3"},
    {1e16, " 1E+16"},
    {1.5e20, " 1.5E+20"},
    {-1e-7, "-.0000001"},
    {1.5e-17, " 1.5E-17"},
    {1e-300, " 1E-300"},
    {std::numeric_limits<double>::infinity(), " INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), " NAN"},
};

TEST(NumberText, SignCharacterThenDigits) {
  for (const NumberCase& c : kNumbers) {
    EXPECT_EQ(number_text(c.number), c.text) << "number " << c.number;
  }
}

}  // namespace
}  // namespace korvanta
