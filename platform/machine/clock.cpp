/*
 * Turns one count of PIT ticks into readings, deadlines and waits. A real clock computes the count
 * from the nanoseconds since real_origin_ns; a virtual one keeps it in the shared state, where
 * wait_until_pit moves it forward. Either kind of wait ends by playing the tone queue up to the
 * time reached.
 */
#include "platform/machine/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/bios/tone_queue.h"
#include "platform/machine/monotonic_clock.h"

namespace korvanta {
namespace {

constexpr uint64_t kTicksPerDay = 0x1800B0;

void sleep_until_ns(int64_t deadline_ns) {
  timespec when{};
  when.tv_sec = deadline_ns / 1'000'000'000;
  when.tv_nsec = deadline_ns % 1'000'000'000;
  // Only a signal cuts the sleep short; any other failure must not spin.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

}  // namespace

uint64_t Clock::pit_ticks() const {
  const ClockState& clock = machine_.state().clock;
  if (clock.mode == ClockMode::virtual_time) return clock.virtual_pit_ticks.load();
  int64_t elapsed_ns = monotonic_ns() - clock.real_origin_ns;
  if (elapsed_ns < 0) elapsed_ns = 0;
  // Whole seconds apart from the rest, so the product never overflows.
  auto ns = static_cast<uint64_t>(elapsed_ns);
  return ns / 1'000'000'000u * kPitHz + ns % 1'000'000'000u * kPitHz / 1'000'000'000u;
}

int64_t Clock::host_ns_for_pit(uint64_t pit) const {
  const ClockState& clock = machine_.state().clock;
  // Rounds up, so that pit_ticks() has reached `pit` at the returned time: tick 1 gives 839 ns,
  // while at 838 ns the count would still read 0.
  uint64_t ns = pit / kPitHz * 1'000'000'000u + (pit % kPitHz * 1'000'000'000u + kPitHz - 1) / kPitHz;
  return clock.real_origin_ns + static_cast<int64_t>(ns);
}

void Clock::wait_until_pit(uint64_t target) {
  ToneQueue tones(machine_);
  ClockState& clock = machine_.state().clock;
  if (clock.mode == ClockMode::virtual_time) {
    uint64_t now = clock.virtual_pit_ticks.load();
    // A failed exchange reloads `now`, so if another program has already moved the clock past the
    // target, the loop ends without setting it back.
    while (now < target && !clock.virtual_pit_ticks.compare_exchange_weak(now, target)) {
    }
    tones.play_until(pit_ticks());
    return;
  }
  sleep_until_ns(host_ns_for_pit(target));
  tones.play_until(pit_ticks());
}

void Clock::wait_next_bios_tick() { wait_until_pit((bios_ticks() + 1) * kPitTicksPerBiosTick); }

uint32_t Clock::refresh_bios_tick_count() {
  // Counts from 0 to 0x1800AF, then starts again at 0.
  auto count = static_cast<uint32_t>(bios_ticks() % kTicksPerDay);
  machine_.write32(kBiosDataArray + kBdaTickCount, count);
  return count;
}

}  // namespace korvanta
