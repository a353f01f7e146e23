// What a thread costs that does nothing but wake: it sleeps in poll(2) for
// the window's blink edge (133 ms) COUNT times and prints the processor
// time it used in nanoseconds (/proc/thread-self/schedstat), in all and a
// wake-up. The floor under the window's thread at a blinking prompt, which
// wakes as often and does its edge's work besides.
// Usage: wake_cost [COUNT]
#include <poll.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kBlinkEdgeMs = 133;

bool run_ns(unsigned long long& ns, unsigned long long& runs) {
  std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
  if (file == nullptr) return false;
  unsigned long long waited = 0;
  const bool read = std::fscanf(file, "%llu %llu %llu", &ns, &waited, &runs) == 3;
  std::fclose(file);
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 75;
  if (count <= 0) {
    std::fprintf(stderr, "usage: wake_cost [COUNT], COUNT above 0\n");
    return 2;
  }
  unsigned long long ns_before = 0, runs_before = 0, ns_after = 0, runs_after = 0;
  poll(nullptr, 0, kBlinkEdgeMs);   // the start-up's own costs fall before the count
  if (!run_ns(ns_before, runs_before)) {
    std::fprintf(stderr, "wake_cost: /proc/thread-self/schedstat cannot be read\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) poll(nullptr, 0, kBlinkEdgeMs);
  if (!run_ns(ns_after, runs_after)) {
    std::fprintf(stderr, "wake_cost: /proc/thread-self/schedstat cannot be read\n");
    return 1;
  }
  const double ms = static_cast<double>(ns_after - ns_before) / 1e6;
  const unsigned long long runs = runs_after - runs_before;
  std::printf("%d wake-ups from poll: %.2f ms of a processor in %llu runs, %.1f us a run\n", count, ms, runs,
              runs == 0 ? 0.0 : ms * 1000 / static_cast<double>(runs));
  return 0;
}
