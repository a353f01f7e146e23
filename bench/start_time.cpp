// start_time ROUNDS -- COMMAND... -- ANCHOR...: starts COMMAND and ANCHOR
// directly (posix_spawn, no shell, stdin and stdout /dev/null, the caller's
// folder and environment) in alternating rounds and prints the median wall
// time of each, from the spawn to the end of the wait, and their ratio.
// A command that ends with status 3 (a headless run whose key script ran
// out at its first prompt) counts as ended normally.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The wall time of one run in nanoseconds; negative when it failed.
long long run_once(char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  const Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

long long median(std::vector<long long> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> command, anchor;
  std::vector<char*>* filling = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") {
      filling = filling == nullptr ? &command : &anchor;
    } else if (filling != nullptr) {
      filling->push_back(argv[i]);
    }
  }
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
  if (rounds <= 0 || command.empty() || anchor.empty()) {
    std::fprintf(stderr, "usage: start_time ROUNDS -- COMMAND... -- ANCHOR...\n");
    return 2;
  }
  command.push_back(nullptr);
  anchor.push_back(nullptr);
  std::vector<long long> command_times, anchor_times;
  for (int round = 0; round < rounds; ++round) {
    const long long command_ns = run_once(command.data());
    const long long anchor_ns = run_once(anchor.data());
    if (command_ns < 0 || anchor_ns < 0) {
      std::fprintf(stderr, "start_time: %s failed\n", command_ns < 0 ? command[0] : anchor[0]);
      return 1;
    }
    command_times.push_back(command_ns);
    anchor_times.push_back(anchor_ns);
  }
  const long long command_median = median(command_times), anchor_median = median(anchor_times);
  std::printf("%s: %.2f ms, %s: %.2f ms (medians of %d rounds)\n", command[0],
              static_cast<double>(command_median) / 1e6, anchor[0], static_cast<double>(anchor_median) / 1e6, rounds);
  std::printf("ratio: %.2f\n", static_cast<double>(command_median) / static_cast<double>(anchor_median));
  return 0;
}
