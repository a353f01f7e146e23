// The text form in which the console shows a number.
#pragma once

#include <string>

namespace korvanta {

// One sign character (a blank for zero and positive values, "-" for
// negative ones), then the digits. Whole numbers below 10^16 are written
// without point or exponent (" 850000"). Other values get the fewest
// significant digits that read back as the same double, at most 16, in
// fixed notation without a leading zero (" .5", "-1.25") while that takes
// at most 16 digits, otherwise as mantissa and exponent (" 1.5E+20",
// " 1.5E-17"). Infinities and NaN read " INF", "-INF" and " NAN".
std::string number_text(double number);

}  // namespace korvanta
