#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace korvanta {
namespace {

TEST(AsciiCase, OnlyTheLettersAToZChange) {
  struct Case { char in; char out; };
  constexpr Case kCases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'m', 'M'}, {'A', 'A'}, {'Z', 'Z'},
      {'`', '`'}, {'{', '{'}, {'@', '@'}, {'[', '['},   // the neighbours of both ranges
      {'0', '0'}, {' ', ' '}, {'\0', '\0'},
      {'\x84', '\x84'},   // ä in code page 437 stays: DOS folds only ASCII
      {'\x81', '\x81'},   // ü
      {'\xE1', '\xE1'},   // ß
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(to_upper_ascii(c.in), c.out) << "byte " << int(static_cast<unsigned char>(c.in));
  }
}

TEST(AsciiCase, ATextKeepsItsLengthAndEveryOtherByte) {
  EXPECT_EQ(to_upper_ascii(std::string_view("korv_001.dat")), "KORV_001.DAT");
  EXPECT_EQ(to_upper_ascii(std::string_view("Gr\x94\xE1" "e 1")), "GR\x94\xE1" "E 1");
  EXPECT_EQ(to_upper_ascii(std::string_view("")), "");
  const std::string_view with_zero("a\0b", 3);
  EXPECT_EQ(to_upper_ascii(with_zero), std::string("A\0B", 3));
}

}  // namespace
}  // namespace korvanta
