#include "platform/dos/dos_exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/detail/dos_host_walk.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/machine/kit_programs.h"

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

// What a forked child execs: a program open as `descriptor`; a kit
// program also gets the machine's descriptor and variable.
struct ChildProgram {
  int descriptor = -1;
  bool kit = false;
};

bool is_script(int descriptor) {
  std::array<char, 2> start{};
  return pread(descriptor, start.data(), start.size(), 0) == 2 && start[0] == '#' && start[1] == '!';
}

// A guest's environment: this process's variables without the machine's.
std::vector<std::string> guest_environment() {
  const std::string prefix = std::string(kMachineFdVariable) + "=";
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, prefix.c_str(), prefix.size()) != 0) variables.emplace_back(*variable);
  }
  return variables;
}

// A program of the session ends when the one that started it does, and so,
// one after the other, when the session's leader does: the kernel signals
// it (the request survives the exec, also the hand-over's, but not a fork,
// so each child asks for itself). A program of the kit is killed: it shows
// nothing and holds nothing of the host's, and the machine's locks and
// handles outlive a killed holder. Another program gets the hangup a closed
// terminal gives, which it may answer by putting its own things back. A
// parent gone before the request was made is seen at once.
void end_with_parent(bool kit, pid_t parent) {
  const int signal_number = kit ? SIGKILL : SIGHUP;
  prctl(PR_SET_PDEATHSIG, signal_number);
  if (getppid() != parent) _exit(kSignalStatusBase + signal_number);
}

// Forks a child that execs the program by its descriptor, so what starts is
// the file that was checked, whatever has become of its name since. A pipe
// that the exec closes tells whether it began: an exec that failed writes
// its error number into it before the child ends.
int fork_and_exec(const ChildProgram& program, int machine_descriptor, char* const* argv, char* const* envp,
                  pid_t& child) {
  // A script's interpreter reads it through /dev/fd, so the descriptor must
  // reach it; an ELF program is mapped by the exec itself.
  const bool script = is_script(program.descriptor);
  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) return errno;
  const pid_t parent = getpid();
  child = fork();
  if (child == 0) {
    end_with_parent(program.kit, parent);
    if (program.kit) pass_to_exec(machine_descriptor);
    if (script) pass_to_exec(program.descriptor);
    fexecve(program.descriptor, argv, envp);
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

uint16_t run_child(Machine& machine, std::string_view program_name, std::string_view tail, const ChildProgram& program,
                   int& exit_status, int* stop_signal) {
  exit_status = 0;
  if (stop_signal != nullptr) *stop_signal = 0;
  // The tail travels as one argument, so the child's command tail (its
  // arguments joined by blanks) is exactly this one.
  std::vector<std::string> arguments = {std::string(program_name)};
  if (!tail.empty()) arguments.emplace_back(tail.substr(0, kCommandTailMostChars));
  std::vector<std::string> variables = program.kit ? machine_environment(machine) : guest_environment();
  std::vector<char*> argv = exec_pointers(arguments);
  std::vector<char*> envp = exec_pointers(variables);
  // The child keeps its own command tail in the machine while it runs.
  char(&command_tail)[sizeof ProgramArea::command_tail] = machine.state().program.command_tail;
  std::array<char, sizeof command_tail> own_tail{};
  std::memcpy(own_tail.data(), command_tail, own_tail.size());

  // What this program has written so far comes before what the child writes.
  std::fflush(nullptr);
  pid_t child = 0;
  if (int error = fork_and_exec(program, machine.descriptor(), argv.data(), envp.data(), child); error != 0) {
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
    if (stop_signal != nullptr) *stop_signal = WTERMSIG(status);
  }
  return dos_code::kOk;
}

// Opens the program file a DOS path names, through the same no-follow walk
// as every DOS call: a folder or leaf swapped for a link meanwhile is not
// followed. Same codes as dos_host_path.
uint16_t open_program(DosState& dos, std::string_view dos_path, detail::HostFd& program) {
  DosPathParts parts;
  if (uint16_t code = parse_dos_path(dos, dos_path, parts); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none || parts.leaf.empty()) return dos_code::kAccessDenied;
  detail::HostPlace place;
  if (uint16_t code = detail::walk_to(dos, parts, place); code != dos_code::kOk) return code;
  if (!place.exists) return dos_code::kFileNotFound;
  // The tools drive's files may be links the build made; nothing else is followed.
  const bool tools = dos.drives[parts.drive].kind == DriveKind::tools;
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (tools ? 0 : O_NOFOLLOW);
  program = detail::HostFd(openat(place.folder.get(), place.leaf.c_str(), flags));
  if (!program.valid()) {
    return errno == EACCES || errno == EPERM ? dos_code::kAccessDenied : dos_code::kFileNotFound;
  }
  struct stat info {};
  if (fstat(program.get(), &info) != 0 || !S_ISREG(info.st_mode)) return dos_code::kAccessDenied;
  return dos_code::kOk;
}

}  // namespace

std::vector<std::string> machine_environment(const Machine& machine) {
  std::vector<std::string> variables = guest_environment();
  variables.push_back(std::string(kMachineFdVariable) + "=" + std::to_string(machine.descriptor()));
  return variables;
}

std::vector<char*> exec_pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

uint16_t dos_execute(Machine& machine, std::string_view dos_path, std::string_view tail, int& exit_status,
                     int* stop_signal) {
  exit_status = 0;
  detail::HostFd program;
  if (uint16_t code = open_program(machine.state().dos, dos_path, program); code != dos_code::kOk) {
    return code;
  }
  const ChildProgram child{program.get(), is_kit_program(program.get())};
  return run_child(machine, dos_path, tail, child, exit_status, stop_signal);
}

uint16_t dos_execute_image(Machine& machine, int program_descriptor, std::string_view program_name,
                           std::string_view tail, int& exit_status, int* stop_signal) {
  // A program module is the kit's own format: it always joins the machine.
  return run_child(machine, program_name, tail, ChildProgram{program_descriptor, true}, exit_status, stop_signal);
}

}  // namespace korvanta
