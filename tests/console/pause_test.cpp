/*
 * Checks the conversion of a pause from seconds into clock ticks, and the wait itself. pause_ticks
 * rounds to the nearest whole tick. pause_seconds refuses values outside 0 to 86400, announces a
 * pause of a second or more to the frontend and then waits for that many tick changes. The tests
 * read the machine's clock afterwards, so a wrong wait shows up as a wrong tick.
 */
#include "console/pause.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "console/error.h"
#include "platform/machine/clock.h"
#include "platform/machine/frontend.h"
#include "tests/support/expect_error.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

class PauseTest : public ::testing::Test {
 protected:
  TestMachine machine_;
};

TEST(PauseTicks, SecondsBecomeTicksOfTheSystemClock) {
  struct TickCase {
    double seconds;
    uint32_t ticks;
  };
  // At about 18.2 ticks a second, 0.1 s is 1.82 and gives 2, while 0.02 s is 0.36 and gives none.
  const TickCase cases[] = {
      {0, 0}, {0.1, 2}, {5, 91}, {10, 182}, {1, 18}, {0.02, 0}, {0.03, 1}, {86400, 1573040},
  };
  for (const TickCase& c : cases) EXPECT_EQ(pause_ticks(c.seconds), c.ticks) << c.seconds << " s";
}

TEST(PauseTicks, ExactHalvesGoToTheEvenNeighbour) {
  struct HalfCase {
    double ticks_exact;
    uint32_t ticks;
  };
  // Both 1.5 and 2.5 give 2; rounding halves up would turn 2.5 into 3.
  const HalfCase cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {90.5, 90}, {181.5, 182}};
  for (const HalfCase& c : cases) {
    double seconds = c.ticks_exact / kBiosTicksPerSecond;
    // Dividing and multiplying back could lose the exact half, and then the case would say nothing
    // about ties.
    ASSERT_EQ(seconds * kBiosTicksPerSecond, c.ticks_exact) << "not an exact half: " << c.ticks_exact;
    EXPECT_EQ(pause_ticks(seconds), c.ticks) << c.ticks_exact << " ticks";
  }
}

TEST_F(PauseTest, OutsideZeroToOneDayIsErrorFiveAndWaitsForNothing) {
  ScriptedFrontend frontend;
  frontend.endless = true;
  machine_->set_frontend(&frontend);
  // NaN compares false with everything, so a test for below 0 or above 86400 alone would let it
  // pass.
  const double bad[] = {-0.001,
                        -1,
                        86400.001,
                        1e300,
                        std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double seconds : bad) {
    expect_error(
        error::kInvalidArgument, [&] { pause_seconds(*machine_, seconds); }, std::to_string(seconds));
  }
  EXPECT_EQ(Clock(*machine_).pit_ticks(), 0u);
  EXPECT_TRUE(frontend.pauses.empty());
}

TEST_F(PauseTest, PauseCountsTickChangesSoTheFirstTickIsPartial) {
  Clock clock(*machine_);
  // Starts 40000 PIT counts into tick 3. The pause of 2 ticks ends as tick 5 begins, and 182 more
  // end at 187.
  clock.wait_until_pit(3 * kPitTicksPerBiosTick + 40000);
  pause_seconds(*machine_, 0.1);
  EXPECT_EQ(clock.pit_ticks(), 5 * kPitTicksPerBiosTick);
  pause_seconds(*machine_, 10);
  EXPECT_EQ(clock.bios_ticks(), 187u);
  EXPECT_EQ(clock.pit_ticks(), 187 * kPitTicksPerBiosTick);
  EXPECT_EQ(machine_->read32(kBiosDataArray + kBdaTickCount), 187u) << "the BIOS tick count keeps up";
}

TEST_F(PauseTest, ZeroSecondsReturnsAtOnce) {
  Clock clock(*machine_);
  clock.wait_until_pit(1000);
  pause_seconds(*machine_, 0);
  EXPECT_EQ(clock.pit_ticks(), 1000u);
}

TEST_F(PauseTest, PausesOfOneSecondOrMoreAreAnnouncedBeforeTheyBegin) {
  ScriptedFrontend frontend;
  frontend.endless = true;
  machine_->set_frontend(&frontend);
  pause_seconds(*machine_, 0.1);   // ends at tick 2
  pause_seconds(*machine_, 0.99);  // 18 ticks, but shorter than a second: ends at 20
  pause_seconds(*machine_, 1);     // 18
  pause_seconds(*machine_, 5);     // 91
  pause_seconds(*machine_, 0);
  // The limit is on seconds and not on ticks, since 0.99 s also makes 18 ticks. at_bios_tick is
  // where a pause starts: 2 + 18 = 20, then 20 + 18 = 38.
  ASSERT_EQ(frontend.pauses.size(), 2u);
  EXPECT_EQ(frontend.pauses[0].pause_ticks, 18u);
  EXPECT_EQ(frontend.pauses[0].at_bios_tick, 20u);
  EXPECT_EQ(frontend.pauses[1].pause_ticks, 91u);
  EXPECT_EQ(frontend.pauses[1].at_bios_tick, 38u);
  EXPECT_EQ(Clock(*machine_).bios_ticks(), 129u);
}

}  // namespace
}  // namespace korvanta
