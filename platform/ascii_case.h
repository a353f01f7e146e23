// Upper case as DOS makes it: only the ASCII letters a-z change; every other
// byte, the code page's accented letters included, stays as it is, so that
// a name or a command word compares the same on every host locale.
#pragma once

#include <string>
#include <string_view>

namespace korvanta {

constexpr char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string to_upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = to_upper_ascii(c);
  return upper;
}

}  // namespace korvanta
