// How much of a core a program costs while it waits at a prompt: polls the
// keyboard on a real clock, with no key arriving, for a few seconds, and
// prints the CPU time it used against the wall time that passed.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/key_input.h"
#include "platform/machine.h"

namespace {

double seconds_of(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  double wait_seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  korvanta::MachineSettings settings;
  settings.clock = korvanta::ClockMode::real;
  std::string error;
  auto machine = korvanta::Machine::create(settings, error);
  if (!machine) {
    std::fprintf(stderr, "idle_key_wait: %s\n", error.c_str());
    return 1;
  }
  korvanta::KeyInput keys(*machine);

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  double start = monotonic_seconds();
  long polls = 0;
  while (monotonic_seconds() - start < wait_seconds) {
    if (!keys.read_key().empty()) break;
    ++polls;
  }
  double wall = monotonic_seconds() - start;
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  double cpu = seconds_of(after.ru_utime) - seconds_of(before.ru_utime) + seconds_of(after.ru_stime) -
               seconds_of(before.ru_stime);
  std::printf("idle key wait: %.2f s wall, %.4f s CPU, %.2f %% of a core, %ld empty polls (%.0f per second)\n",
              wall, cpu, 100.0 * cpu / wall, polls, static_cast<double>(polls) / wall);
  return 0;
}
