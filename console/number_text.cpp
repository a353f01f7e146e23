#include "console/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace korvanta {
namespace {

// A double shows at most this many significant digits, as in a BASIC's
// double-precision form; the fixed form is used while it needs no more.
constexpr int kMaxDigits = 16;

struct Decimal {
  std::string digits;  // significant digits, no trailing zeros
  int exponent;        // value = d.ddd x 10^exponent
};

Decimal scientific_digits(double magnitude, int precision) {
  char buffer[64];
  std::to_chars_result result =
      precision < 0
          ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific)
          : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, precision);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  size_t e = text.find('e');
  Decimal decimal{{}, 0};
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits += c;
  }
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  return decimal;
}

}  // namespace

std::string number_text(double number) {
  std::string text(1, std::signbit(number) && number != 0 ? '-' : ' ');
  if (std::isnan(number)) return " NAN";
  if (std::isinf(number)) return text + "INF";
  double magnitude = std::fabs(number);
  if (magnitude == 0) return text + "0";

  Decimal decimal = scientific_digits(magnitude, -1);
  // 0.1 + 0.2 needs 17 digits; rounded to 16 and stripped of trailing zeros it shows as " .3".
  if (static_cast<int>(decimal.digits.size()) > kMaxDigits) {
    decimal = scientific_digits(magnitude, kMaxDigits - 1);
  }
  const int count = static_cast<int>(decimal.digits.size());
  const int exponent = decimal.exponent;

  if (exponent >= 0 && std::max(count, exponent + 1) <= kMaxDigits) {
    // 850000 is digits 85 with exponent 5, so four zeros follow.
    if (count <= exponent + 1) {
      text += decimal.digits;
      text.append(static_cast<size_t>(exponent + 1 - count), '0');
    } else {
      text += decimal.digits.substr(0, static_cast<size_t>(exponent + 1));
      text += '.';
      text += decimal.digits.substr(static_cast<size_t>(exponent + 1));
    }
    return text;
  }
  // 0.05 is digit 5 with exponent -2: one zero after the point, two places in all. 1.5E-17 would
  // take 18 places and goes on to the exponent form.
  if (exponent < 0 && -exponent - 1 + count <= kMaxDigits) {
    text += '.';
    text.append(static_cast<size_t>(-exponent - 1), '0');
    return text + decimal.digits;
  }
  text += decimal.digits.front();
  if (count > 1) text += '.' + decimal.digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  int shown = std::abs(exponent);
  if (shown < 10) text += '0';
  return text + std::to_string(shown);
}

}  // namespace korvanta
