// A batch file's text into the lines the interpreter runs.
#include "tools/command/batch_text.h"

#include <gtest/gtest.h>

namespace korvanta {
namespace {

TEST(BatchText, SplitsAtLineFeedsDropsCarriageReturnsAndStopsAtCtrlZ) {
  struct Case {
    std::string_view text;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"", {}},
      {"@ECHO OFF\r\nC:\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\n",
       {"@ECHO OFF", "C:", "CD \\KORVANTA", "KORVANTA %1 %2"}},
      // A last line without its end, bare LFs, empty lines.
      {"ECHO A\nECHO B", {"ECHO A", "ECHO B"}},
      {"\r\n\r\nX\r\n", {"", "", "X"}},
      // Only the CR right before the LF goes; one inside a line stays.
      {"A\rB\r\r\n", {"A\rB\r"}},
      // Ctrl-Z ends the text, wherever it stands.
      {std::string_view("ECHO A\r\n\x1A"
                        "ECHO B\r\n",
                        17),
       {"ECHO A"}},
      {std::string_view("EC\x1AHO", 5), {"EC"}},
      // A zero byte is a byte of the line.
      {std::string_view("A\0B\n", 4), {std::string("A\0B", 3)}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(batch_lines(c.text), c.lines) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace korvanta
