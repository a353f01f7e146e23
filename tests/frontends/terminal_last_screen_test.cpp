/*
 * Checks how a saved screen of text rows is fitted to terminals of several widths: unchanged, cut
 * row by row, or replaced by a notice.
 */
#include "frontends/terminal/last_screen.h"

#include <gtest/gtest.h>

namespace korvanta {
namespace {

// "╔═…═╗" of 80 columns, as the installer's frames stand.
std::string frame_line(int columns) {
  // Each frame character takes three bytes in UTF-8 but one column, so a cut to 60 columns keeps 3
  // * 60 = 180 bytes.
  std::string line = "\xE2\x95\x94";
  for (int i = 0; i < columns - 2; ++i) line += "\xE2\x95\x90";
  return line + "\xE2\x95\x97";
}

TEST(LastScreen, IsCutToANarrowTerminalsWidthOrLeftOutWithAReason) {
  const std::string screen = frame_line(80) + "\r\n" + "C:\\>" + "\r\n" + std::string(80, 'x');
  struct Case {
    int columns;
    std::string shown;
  };
  const Case kCases[] = {
      {80, screen},
      {132, screen},
      {60, frame_line(80).substr(0, 3 * 60) + "\r\nC:\\>\r\n" + std::string(60, 'x')},
      {kLastScreenMinColumns,
       frame_line(80).substr(0, 3 * kLastScreenMinColumns) + "\r\nC:\\>\r\n" + std::string(kLastScreenMinColumns, 'x')},
      {39, "(last screen left out: 39 columns)\r\n"},
  };
  for (const auto& item : kCases) EXPECT_EQ(fit_last_screen(screen, item.columns), item.shown) << item.columns;
  // An empty screen gives no notice, even at 20 columns.
  EXPECT_EQ(fit_last_screen("", 20), "");
}

}  // namespace
}  // namespace korvanta
