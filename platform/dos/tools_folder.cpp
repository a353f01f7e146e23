/*
 * Tests host folders for a runnable interpreter, first to choose what drive Z: maps, then to
 * decide whether COMSPEC may stay. The second check reads the machine's drive table rather than
 * the earlier choice, so it judges drive Z: as actually mapped. Each check asks the host afresh,
 * with no result kept between them.
 */
#include "platform/dos/tools_folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/dos/dos_environment.h"
#include "platform/machine/machine.h"

#ifndef KORVANTA_INSTALLED_BIN_FOLDER
#define KORVANTA_INSTALLED_BIN_FOLDER ""
#endif

namespace korvanta {
namespace {

bool holds_interpreter(std::string_view folder) {
  if (folder.empty()) return false;
  const std::string path = std::string(folder) + "/" + std::string(kInterpreterHostName);
  struct stat status {};
  // A folder can also pass the X_OK test, hence S_ISREG.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string_view installed_bin_folder() { return KORVANTA_INSTALLED_BIN_FOLDER; }

std::string program_folder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string executable(path, static_cast<size_t>(length));
  std::string folder = executable.substr(0, executable.rfind('/'));
  // For "/tool" the last slash is at 0 and the cut leaves nothing, so the root is restored;
  // "/opt/bin/tool" gives "/opt/bin".
  return folder.empty() ? "/" : folder;
}

std::string choose_tools_folder(const std::string& program_folder, std::string_view installed_folder, bool& found) {
  found = true;
  if (holds_interpreter(program_folder)) return program_folder;
  if (holds_interpreter(installed_folder)) return std::string(installed_folder);
  found = false;
  return program_folder;
}

std::string check_interpreter(Machine& machine) {
  const std::optional<std::string> comspec = dos_environment_value(machine, kComspecVariable);
  // A COMSPEC that is unset or names another interpreter is left untouched.
  if (!comspec || *comspec != kDefaultComspec) return {};
  const DriveEntry& z = machine.state().dos.drives[kDriveZ];
  if (z.kind == DriveKind::tools && holds_interpreter(z.host_folder)) return {};
  set_dos_environment_value(machine, kComspecVariable, std::nullopt);
  const std::string own_folder = program_folder();
  std::string line =
      "the command interpreter '" + std::string(kInterpreterHostName) + "' is missing: looked for it in " + own_folder;
  const std::string_view installed = installed_bin_folder();
  if (!installed.empty() && installed != own_folder) line += " and in " + std::string(installed);
  line += "; COMSPEC is left unset, so no DOS command can run";
  return line;
}

}  // namespace korvanta
