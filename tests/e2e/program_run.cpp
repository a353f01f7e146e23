#include "tests/e2e/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace korvanta::e2e {
namespace {

constexpr int kLongestRunSeconds = 120;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent's environment without the kit's variables, then `extra`.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("KORVANTA_")) continue;
    result.emplace_back(*entry);
  }
  for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

ProgramRun run_program(const ProgramStart& start) {
  TempFolder files;
  std::string in = files.path() + "/keys", out = files.path() + "/out", err = files.path() + "/err";
  std::ofstream(in) << start.keys;

  std::vector<std::string> arguments = start.arguments;
  arguments.insert(arguments.begin(), start.program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = child_environment(start.environment);
  // A run never touches the user's own prefix: without one of its own it
  // gets a fresh folder that goes with the run.
  bool own_prefix = false;
  for (const auto& [name, value] : start.environment) own_prefix |= name == "KORVANTA_PREFIX";
  if (!own_prefix) environment.push_back("KORVANTA_PREFIX=" + files.path() + "/prefix");
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    int in_fd = open(in.c_str(), O_RDONLY);
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  ProgramRun run;
  int status = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (waited_ms >= kLongestRunSeconds * 1000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  run.out = file_text(out);
  run.err = file_text(err);
  return run;
}

std::vector<TranscriptPoint> transcript_points(const std::string& out) {
  std::vector<TranscriptPoint> points;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("=== ")) {
      points.push_back({line, {}});
    } else if (!points.empty()) {
      points.back().lines.push_back(line);
    }
  }
  return points;
}

std::size_t utf8_length(const std::string& line) {
  std::size_t length = 0;
  for (char byte : line) length += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return length;
}

}  // namespace korvanta::e2e
