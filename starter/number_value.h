// A number read from the front of a text, the way the BASIC runtime's VAL
// reads one: the starter takes the M switch's numbers this way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvanta {

// Skips leading blanks, tabs and line feeds, then reads an optional sign,
// digits, an optional "." with more digits and an optional exponent ("E"
// or "D", either case, optional sign, digits), and stops at the first
// character that cannot continue the number. A text without digits gives
// 0; an exponent too large gives an infinity.
double number_value(std::string_view text);

// The nearest whole number, halves to the even neighbour, when it fits a
// signed 32-bit integer; nothing for a value outside it or not a number.
std::optional<int32_t> rounded_int32(double value);

}  // namespace korvanta
