// Case as DOS folds it: only the ASCII letters change; every other byte,
// the code page's accented letters included, stays as it is, so that a
// name, a command word, a setting or a key name compares the same on every
// host locale.
#pragma once

#include <string>
#include <string_view>

namespace korvanta {

constexpr char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string to_upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = to_upper_ascii(c);
  return upper;
}

inline std::string to_lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = to_lower_ascii(c);
  return lower;
}

// The two texts are the same but for the case of ASCII letters.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower_ascii(a[i]) != to_lower_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace korvanta
