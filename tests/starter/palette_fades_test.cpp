/*
 * Checks the palette fades against the colour table of a simulated VGA. ReadPalette copies the
 * colours into a table, WritePaletteScaled writes them back dimmed by a level from 0 to 63, and
 * FadeOut and FadeIn build on that table. Since the table keeps the full colours, it has to be
 * filled before a fade.
 */
#include "starter/palette_fades.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/error.h"
#include "platform/bios/video.h"
#include "platform/machine/clock.h"
#include "tests/support/expect_error.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

class PaletteFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    // Setting mode 0x12 loads the default colours that the tests below expect to read.
    ASSERT_TRUE(set_video_mode(*machine_, 0x12));
  }
  const uint8_t* entry(int index) const { return machine_->state().vga.colour_table[index]; }
  bool all_black() const {
    for (int i = 0; i < 64; ++i) {
      if (entry(i)[0] != 0 || entry(i)[1] != 0 || entry(i)[2] != 0) return false;
    }
    return true;
  }

  std::unique_ptr<Machine> machine_;
  // Three runs of 64 cells: red at 0 to 63, green at 64 to 127, blue at 128 to 191.
  std::vector<uint16_t> table_ = std::vector<uint16_t>(192);
};

TEST(ScaledIntensity, RoundsDownAndUsesTheLowByteOnly) {
  struct Case {
    uint16_t cell;
    uint8_t level;
    uint8_t shown;
  };
  // The result is low byte * level / 63, rounded down: 42 * 32 / 63 = 21.3 gives 21. For 0xFF15
  // only 0x15 = 21 counts, and 21 * 31 / 63 = 10.3 gives 10.
  constexpr Case kCases[] = {
      {63, 62, 62}, {63, 63, 63}, {63, 0, 0}, {1, 62, 0}, {1, 63, 1}, {42, 32, 21}, {0x1F3F, 63, 63}, {0xFF15, 31, 10},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(scaled_intensity(c.cell, c.level), c.shown) << "cell " << c.cell << " level " << int{c.level};
  }
}

TEST_F(PaletteFadeTest, ReadPaletteKeepsTheModesColoursInThreeRuns) {
  ReadPalette(*machine_, table_);
  // Entry 7 light grey, entry 20 brown, entry 56 dark grey, entry 63 white.
  struct Expected {
    int entry;
    uint16_t red, green, blue;
  };
  constexpr Expected kEntries[] = {{0, 0, 0, 0}, {7, 42, 42, 42}, {20, 42, 21, 0}, {56, 21, 21, 21}, {63, 63, 63, 63}};
  for (const Expected& e : kEntries) {
    SCOPED_TRACE(e.entry);
    EXPECT_EQ(table_[e.entry], e.red);
    EXPECT_EQ(table_[64 + e.entry], e.green);
    EXPECT_EQ(table_[128 + e.entry], e.blue);
  }
}

TEST_F(PaletteFadeTest, WritePaletteScaledWritesEachEntryScaled) {
  table_[5] = 63;            // red of entry 5
  table_[64 + 5] = 1;        // green of entry 5
  table_[128 + 5] = 0x0130;  // blue of entry 5: only the low byte counts
  WritePaletteScaled(*machine_, table_, 62);
  EXPECT_EQ(entry(5)[0], 62);
  EXPECT_EQ(entry(5)[1], 0);
  EXPECT_EQ(entry(5)[2], 47);
  // Writing the same table again at full level restores the exact values, so the dimmed write did
  // not alter the table.
  WritePaletteScaled(*machine_, table_, 63);
  EXPECT_EQ(entry(5)[0], 63);
  EXPECT_EQ(entry(5)[1], 1);
  EXPECT_EQ(entry(5)[2], 48);
  // Entries beyond 63 are not the fade's.
  EXPECT_EQ(machine_->state().vga.dac_write_index, 64);
}

TEST_F(PaletteFadeTest, BadLevelOrShortTableIsAnInvalidArgument) {
  // One cell short of the 192 needed; the level 64 below is likewise one past its limit.
  std::vector<uint16_t> short_table(191);
  const auto number_of = raised_error;
  EXPECT_EQ(number_of([&] { WritePaletteScaled(*machine_, table_, 64); }), 5);
  EXPECT_EQ(number_of([&] { ReadPalette(*machine_, short_table); }), 5);
}

TEST_F(PaletteFadeTest, FadeOutEndsBlackWithoutTakingTime) {
  // Needed for a meaningful result: a table of zeros would give black at any level.
  ReadPalette(*machine_, table_);
  Clock clock(*machine_);
  const uint64_t before = clock.bios_ticks();
  FadeOut(*machine_, table_);
  EXPECT_TRUE(all_black());
  EXPECT_EQ(clock.bios_ticks(), before);
}

TEST_F(PaletteFadeTest, FadeInHoldsSixtyFourStepsOfTwoTicksAndEndsAtTheColoursRead) {
  ReadPalette(*machine_, table_);
  FadeOut(*machine_, table_);
  Console console(*machine_, [](std::string_view) { return std::optional<std::string>{}; });
  Clock clock(*machine_);
  const uint64_t before = clock.bios_ticks();
  FadeIn(console, table_);
  // 64 steps * 2 ticks = 128.
  EXPECT_EQ(clock.bios_ticks() - before, 128u);
  // Exact colours require the last step to be at level 63; at 62 this 42 would show as 41.
  EXPECT_EQ(entry(7)[0], 42);
  EXPECT_EQ(entry(63)[2], 63);
  EXPECT_EQ(entry(20)[1], 21);
}

}  // namespace
}  // namespace korvanta
