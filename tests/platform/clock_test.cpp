/*
 * Checks the conversions between PIT, BIOS and sound ticks and the waits built on them. With
 * virtual time the count moves only through waits, so exact values can be compared; with real time
 * the host's clock runs on between calls, so the wait test asks only for lower bounds.
 */
#include "platform/machine/clock.h"

#include <gtest/gtest.h>

#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

TEST(Clock, VirtualTimeMovesOnlyWhenWaitedAndNeverBack) {
  auto machine = make_test_machine({}, ClockMode::virtual_time);
  Clock clock(*machine);
  EXPECT_TRUE(clock.is_virtual());
  EXPECT_EQ(clock.pit_ticks(), 0u);
  EXPECT_EQ(clock.pit_ticks(), 0u);
  // The extra 2047 PIT ticks are too few for another sound tick, so the counts below stay at 3 and
  // 3 * 32 = 96.
  clock.wait_until_pit(3 * kPitTicksPerBiosTick + 2047);
  EXPECT_EQ(clock.pit_ticks(), 3 * kPitTicksPerBiosTick + 2047);
  EXPECT_EQ(clock.bios_ticks(), 3u);
  EXPECT_EQ(clock.sound_ticks(), 3u * 32u);  // 32 sound ticks to a BIOS tick
  // A target already passed must return at once and leave the count alone.
  clock.wait_until_pit(100);
  EXPECT_EQ(clock.pit_ticks(), 3 * kPitTicksPerBiosTick + 2047);
}

TEST(Clock, NextBiosTickIsTheStartOfTheFollowingTick) {
  auto machine = make_test_machine({}, ClockMode::virtual_time);
  Clock clock(*machine);
  clock.wait_until_pit(5 * kPitTicksPerBiosTick + 1);
  clock.wait_next_bios_tick();
  EXPECT_EQ(clock.pit_ticks(), 6 * kPitTicksPerBiosTick);
  // The clock now stands exactly on the start of tick 6, and the wait must still move on to 7
  // instead of returning at once.
  clock.wait_next_bios_tick();
  EXPECT_EQ(clock.pit_ticks(), 7 * kPitTicksPerBiosTick);
}

TEST(Clock, TickCountInTheBiosDataAreaWrapsAfterADay) {
  auto machine = make_test_machine({}, ClockMode::virtual_time);
  Clock clock(*machine);
  const uint64_t ticks_per_day = 1573040;  // 0x1800B0, 24 hours of 18.2 Hz
  clock.wait_until_pit(182 * kPitTicksPerBiosTick);
  EXPECT_EQ(clock.refresh_bios_tick_count(), 182u);
  EXPECT_EQ(machine->read32(kBiosDataArray + kBdaTickCount), 182u);
  // Five ticks past a full day: 1573045 - 1573040 leaves 5, both in the result and in the BIOS
  // data area.
  clock.wait_until_pit((ticks_per_day + 5) * kPitTicksPerBiosTick);
  EXPECT_EQ(clock.refresh_bios_tick_count(), 5u);
  EXPECT_EQ(machine->read32(kBiosDataArray + kBdaTickCount), 5u);
}

TEST(Clock, HostTimeForAPitTickIsNeverEarlierThanTheTick) {
  auto machine = make_test_machine({}, ClockMode::real);
  Clock clock(*machine);
  int64_t origin = clock.host_ns_for_pit(0);
  // Host times have an arbitrary starting point, so only differences from tick 0 are compared.
  EXPECT_EQ(clock.host_ns_for_pit(kPitHz) - origin, 1'000'000'000);
  // 838.1 ns rounds up, so sleeping until it always reaches the tick.
  EXPECT_EQ(clock.host_ns_for_pit(1) - origin, 839);
  // One hour and one tick: the whole seconds must add no rounding error, leaving the same 839 ns
  // as for a single tick.
  EXPECT_EQ(clock.host_ns_for_pit(kPitHz * 3600 + 1) - origin, 3600'000'000'000 + 839);
}

TEST(Clock, RealTimeWaitReachesItsTarget) {
  auto machine = make_test_machine({}, ClockMode::real);
  Clock clock(*machine);
  EXPECT_FALSE(clock.is_virtual());
  uint64_t before = clock.pit_ticks();
  uint64_t target = before + kPitTicksPerSoundTick;
  clock.wait_until_pit(target);
  EXPECT_GE(clock.pit_ticks(), target);
  uint64_t tick = clock.bios_ticks();
  clock.wait_next_bios_tick();
  EXPECT_GE(clock.bios_ticks(), tick + 1);
}

}  // namespace
}  // namespace korvanta
