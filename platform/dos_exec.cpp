#include "platform/dos_exec.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/dos_files.h"
#include "platform/dos_folders.h"

extern char** environ;

namespace korvanta {
namespace {

constexpr uint16_t kDosNoMemory = 8;
constexpr uint16_t kDosBadFormat = 11;
constexpr int kSignalStatusBase = 128;

uint16_t dos_code_of_spawn_error(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return dos_code::kFileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return kDosNoMemory;
    case ENOEXEC:
    case ELIBBAD:
      return kDosBadFormat;
    default:
      return dos_code::kAccessDenied;
  }
}

// The process's environment with KORVANTA_MACHINE_FD naming this machine,
// whether this process made it or joined it.
std::vector<std::string> child_environment(const Machine& machine) {
  const std::string prefix = std::string(kMachineFdVariable) + "=";
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, prefix.c_str(), prefix.size()) != 0) variables.emplace_back(*variable);
  }
  variables.push_back(prefix + std::to_string(machine.descriptor()));
  return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

uint16_t dos_execute(Machine& machine, std::string_view dos_path, std::string_view tail,
                     int& exit_status) {
  exit_status = 0;
  DosState& dos = machine.state().dos;
  std::string host_path;
  if (uint16_t code = dos_host_path(dos, dos_path, host_path); code != dos_code::kOk) return code;

  // The tail travels as one argument, so the child's command tail (its
  // arguments joined by blanks) is exactly this one.
  std::vector<std::string> arguments = {host_path};
  if (!tail.empty()) arguments.emplace_back(tail.substr(0, kCommandTailMostChars));
  std::vector<std::string> variables = child_environment(machine);
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(variables);

  // What this program has written so far comes before what the child writes.
  std::fflush(nullptr);
  pid_t child = 0;
  if (int error = posix_spawn(&child, host_path.c_str(), nullptr, nullptr, argv.data(), envp.data());
      error != 0) {
    return dos_code_of_spawn_error(error);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      status = 0;
      break;
    }
  }
  forget_handles_of(dos, static_cast<int32_t>(child));
  if (WIFEXITED(status)) {
    exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_status = kSignalStatusBase + WTERMSIG(status);
  }
  return dos_code::kOk;
}

}  // namespace korvanta
