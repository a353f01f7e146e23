#include "starter/number_value.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace korvanta {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_leading_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads the number at the front of a text and spells it for strtod: empty
// when the text holds no digits there.
class NumberScanner {
 public:
  explicit NumberScanner(std::string_view text) : text_(text) {}

  std::string scan() {
    while (at_ < text_.size() && is_leading_space(text_[at_])) ++at_;
    if (peek() == '+' || peek() == '-') spelled_ += text_[at_++];
    const size_t digits = take_digits();
    size_t fraction_digits = 0;
    if (peek() == '.') {
      spelled_ += text_[at_++];
      fraction_digits = take_digits();
    }
    if (digits + fraction_digits == 0) return {};
    take_exponent();
    return spelled_;
  }

 private:
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  size_t take_digits() {
    size_t count = 0;
    while (is_digit(peek())) {
      spelled_ += text_[at_++];
      ++count;
    }
    return count;
  }

  // The exponent counts only with at least one digit; "1E" and "1E+" are 1.
  void take_exponent() {
    const char letter = peek();
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return;
    size_t look = at_ + 1;
    std::string exponent = "e";
    if (look < text_.size() && (text_[look] == '+' || text_[look] == '-')) exponent += text_[look++];
    if (look >= text_.size() || !is_digit(text_[look])) return;
    while (look < text_.size() && is_digit(text_[look])) exponent += text_[look++];
    at_ = look;
    spelled_ += exponent;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string spelled_;
};

}  // namespace

double number_value(std::string_view text) {
  const std::string spelled = NumberScanner(text).scan();
  if (spelled.empty()) return 0;
  // strtod gives an infinity for an exponent too large and 0 for one too
  // small. The kit's programs never change the C locale, so "." is the
  // decimal point.
  return std::strtod(spelled.c_str(), nullptr);
}

std::optional<int32_t> rounded_int32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const int saved_mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double whole = std::nearbyint(value);
  std::fesetround(saved_mode);
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(whole);
}

}  // namespace korvanta
