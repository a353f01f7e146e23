#include "platform/dos_exec.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/dos_files.h"
#include "platform/dos_folders.h"

extern char** environ;

namespace korvanta {
namespace {

constexpr int kSignalStatusBase = 128;

uint16_t dos_code_of_spawn_error(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return dos_code::kFileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return dos_code::kNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
      return dos_code::kBadFormat;
    default:
      return dos_code::kAccessDenied;
  }
}

// Starts the child with these arguments and environment; 0, or the host's
// error number for a start that failed (and left no child to wait for).
using StartChild = std::function<int(char* const* argv, char* const* envp, pid_t& child)>;

uint16_t run_child(Machine& machine, std::string_view program_name, std::string_view tail,
                   const StartChild& start, int& exit_status) {
  exit_status = 0;
  // The tail travels as one argument, so the child's command tail (its
  // arguments joined by blanks) is exactly this one.
  std::vector<std::string> arguments = {std::string(program_name)};
  if (!tail.empty()) arguments.emplace_back(tail.substr(0, kCommandTailMostChars));
  std::vector<std::string> variables = machine_environment(machine);
  std::vector<char*> argv = exec_pointers(arguments);
  std::vector<char*> envp = exec_pointers(variables);
  // The child keeps its own command tail in the machine while it runs.
  char (&command_tail)[sizeof ProgramArea::command_tail] = machine.state().program.command_tail;
  std::array<char, sizeof command_tail> own_tail{};
  std::memcpy(own_tail.data(), command_tail, own_tail.size());

  // What this program has written so far comes before what the child writes.
  std::fflush(nullptr);
  pid_t child = 0;
  if (int error = start(argv.data(), envp.data(), child); error != 0) {
    return dos_code_of_spawn_error(error);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      status = 0;
      break;
    }
  }
  forget_handles_of(machine.state().dos, static_cast<int32_t>(child));
  std::memcpy(command_tail, own_tail.data(), own_tail.size());
  if (WIFEXITED(status)) {
    exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_status = kSignalStatusBase + WTERMSIG(status);
  }
  return dos_code::kOk;
}

// Forks a child that execs the program open as `descriptor`. A pipe that
// the exec closes tells whether it began: an exec that failed writes its
// error number into it before the child ends.
int fork_and_exec(int descriptor, char* const* argv, char* const* envp, pid_t& child) {
  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) return errno;
  child = fork();
  if (child == 0) {
    fexecve(descriptor, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t said = write(report[1], &error, sizeof error);
    _exit(127);
  }
  const int fork_error = errno;
  close(report[1]);
  int exec_error = 0;
  ssize_t got = 0;
  if (child > 0) {
    do {
      got = read(report[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
  }
  close(report[0]);
  if (child < 0) return fork_error;
  if (got != static_cast<ssize_t>(sizeof exec_error)) return 0;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return exec_error;
}

}  // namespace

std::vector<std::string> machine_environment(const Machine& machine) {
  const std::string prefix = std::string(kMachineFdVariable) + "=";
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, prefix.c_str(), prefix.size()) != 0) variables.emplace_back(*variable);
  }
  variables.push_back(prefix + std::to_string(machine.descriptor()));
  return variables;
}

std::vector<char*> exec_pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

uint16_t dos_execute(Machine& machine, std::string_view dos_path, std::string_view tail,
                     int& exit_status) {
  exit_status = 0;
  std::string host_path;
  if (uint16_t code = dos_host_path(machine.state().dos, dos_path, host_path); code != dos_code::kOk) {
    return code;
  }
  return run_child(machine, host_path, tail,
                   [&host_path](char* const* argv, char* const* envp, pid_t& child) {
                     return posix_spawn(&child, host_path.c_str(), nullptr, nullptr, argv, envp);
                   },
                   exit_status);
}

uint16_t dos_execute_image(Machine& machine, int program_descriptor, std::string_view program_name,
                           std::string_view tail, int& exit_status) {
  return run_child(machine, program_name, tail,
                   [program_descriptor](char* const* argv, char* const* envp, pid_t& child) {
                     return fork_and_exec(program_descriptor, argv, envp, child);
                   },
                   exit_status);
}

}  // namespace korvanta
