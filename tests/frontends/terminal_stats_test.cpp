/*
 * Counts frames and their bytes, writes them out as lines of a file, and reads that file back to
 * check the sums. Writing a line also starts the counts again from zero. The second test shows
 * that an environment variable decides whether there is a counter at all.
 */
#include "frontends/terminal/terminal_stats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

// A file that cannot be opened gives an empty list, which the caller notices by the number of
// lines.
std::vector<std::string> lines_of_file(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TerminalStats, EachLineHoldsTheFramesSinceTheLastAndAFullRedrawDrawsEveryCell) {
  const TempFolder folder("korvanta-stats");
  const std::string path = (folder / "stats.txt").string();
  TerminalStats stats(path, ColourDepth::kTrueColour);
  // Without a text screen the frame adds to the frames and bytes only, hence 2 frames, 1 text
  // frame and 120 + 45 = 165 bytes.
  stats.count_frame(120, nullptr, TerminalSize{});  // a picture or the size notice
  TextScreen screen;
  for (ShownCell& cell : screen.cells) cell.character = 'x';
  stats.count_frame(45, &screen, TerminalSize{});
  stats.write_line();
  stats.write_line();

  const auto lines = lines_of_file(path);
  ASSERT_EQ(lines.size(), 2u);
  unsigned long long frames = 0, text_frames = 0, bytes = 0, full = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "frames=%llu text_frames=%llu bytes=%llu full_redraw_bytes=%llu", &frames,
                        &text_frames, &bytes, &full),
            4)
      << lines[0];
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(text_frames, 1u);
  EXPECT_EQ(bytes, 165u);
  // At least one byte for each of the 2000 glyphs.
  EXPECT_GE(full, static_cast<unsigned long long>(kTextCells));
  EXPECT_EQ(lines[1], "frames=0 text_frames=0 bytes=0 full_redraw_bytes=0");
}

TEST(TerminalStats, OnlyASetVariableCounts) {
  ASSERT_EQ(unsetenv(kTerminalStatsVariable), 0);
  EXPECT_EQ(TerminalStats::from_environment(ColourDepth::kAnsi16), nullptr);
  // An empty value counts as not set.
  ASSERT_EQ(setenv(kTerminalStatsVariable, "", 1), 0);
  EXPECT_EQ(TerminalStats::from_environment(ColourDepth::kAnsi16), nullptr);
  ASSERT_EQ(setenv(kTerminalStatsVariable, "stats.txt", 1), 0);
  EXPECT_NE(TerminalStats::from_environment(ColourDepth::kAnsi16), nullptr);
  // The environment belongs to the whole process, so the variable must not stay behind for later
  // tests.
  unsetenv(kTerminalStatsVariable);
}

}  // namespace
}  // namespace korvanta
