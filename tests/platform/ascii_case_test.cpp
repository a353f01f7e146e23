#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace korvanta {
namespace {

TEST(AsciiCase, OnlyTheLettersAToZChange) {
  struct Case {
    char in;
    char upper;
    char lower;
  };
  constexpr Case kCases[] = {
      {'a', 'A', 'a'},          {'z', 'Z', 'z'}, {'m', 'M', 'm'},
      {'A', 'A', 'a'},          {'Z', 'Z', 'z'}, {'M', 'M', 'm'},
      {'`', '`', '`'},          {'{', '{', '{'}, {'@', '@', '@'},
      {'[', '[', '['},  // the neighbours of both ranges
      {'0', '0', '0'},          {' ', ' ', ' '}, {'\0', '\0', '\0'},
      {'\x84', '\x84', '\x84'},  // ä in code page 437 stays: DOS folds only ASCII
      {'\x8E', '\x8E', '\x8E'},  // Ä
      {'\x81', '\x81', '\x81'},  // ü
      {'\xE1', '\xE1', '\xE1'},  // ß
      {'\xC4', '\xC4', '\xC4'},  // Ä in Latin-1: no host locale folds it either
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(to_upper_ascii(c.in), c.upper) << "byte " << int(static_cast<unsigned char>(c.in));
    EXPECT_EQ(to_lower_ascii(c.in), c.lower) << "byte " << int(static_cast<unsigned char>(c.in));
  }
}

TEST(AsciiCase, ATextKeepsItsLengthAndEveryOtherByte) {
  EXPECT_EQ(to_upper_ascii(std::string_view("korv_001.dat")), "KORV_001.DAT");
  EXPECT_EQ(to_upper_ascii(std::string_view("Gr\x94\xE1"
                                            "e 1")),
            "GR\x94\xE1"
            "E 1");
  EXPECT_EQ(to_upper_ascii(std::string_view("")), "");
  const std::string_view with_zero("a\0b", 3);
  EXPECT_EQ(to_upper_ascii(with_zero), std::string("A\0B", 3));
  EXPECT_EQ(to_lower_ascii(std::string_view("[Drive_C] Folder")), "[drive_c] folder");
  EXPECT_EQ(to_lower_ascii(std::string_view("GR\x99\xE1"
                                            "E")),
            "gr\x99\xE1"
            "e");  // Ö and ß stay
  EXPECT_EQ(to_lower_ascii(std::string_view("A\0B", 3)), std::string("a\0b", 3));
}

TEST(AsciiCase, TextsCompareAlikeButForTheCaseOfAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  constexpr Case kCases[] = {
      {"Enter", "enter", true},
      {"BSPACE", "BSpace", true},
      {"", "", true},
      {"F1", "f1", true},
      {"Enter", "Ente", false},  // a prefix is not the name
      {"Enter", "Enter ", false},
      {"@", "`", false},  // 40h and 60h differ by the case bit but are no letters
      {"[", "{", false},
      {"\x84", "\x8E", false},  // ä and Ä in code page 437: only ASCII folds
      {std::string_view("a\0", 2), std::string_view("A\0", 2), true},
      {std::string_view("a\0", 2), "A", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << '"' << c.a << "\" and \"" << c.b << '"';
    EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << '"' << c.b << "\" and \"" << c.a << '"';
  }
}

}  // namespace
}  // namespace korvanta
