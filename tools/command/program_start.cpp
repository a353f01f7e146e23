/*
 * Turns a typed command word into a DOS path, a host path and a kind of program. find_program
 * splits the word and decides which names to try, try_candidate asks the DOS file layer whether
 * such a file exists, and kind_of_host_file classifies it by its first bytes. Nothing is started
 * here; the result only tells the caller how to proceed.
 */
#include "tools/command/program_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "tools/command/command_line.h"

namespace korvanta {
namespace {

constexpr std::array<std::string_view, 3> kProgramExtensions = {"COM", "EXE", "BAT"};
constexpr size_t kHeaderBytes = 64;

ProgramKind kind_of_host_file(const std::string& host_path, const ModuleSupport& modules) {
  // O_NONBLOCK: a fifo swapped in since the file was looked up does not
  // block the open, and is no program.
  const int fd = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ProgramKind::not_runnable;
  struct stat info {};
  // Asked of the open descriptor, so the mode and the header belong to the same file even if the
  // path is replaced meanwhile.
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::array<uint8_t, kHeaderBytes> header{};
  const ssize_t got = regular ? read(fd, header.data(), header.size()) : 0;
  close(fd);
  if (got <= 0) return ProgramKind::not_runnable;
  const std::span<const uint8_t> bytes(header.data(), static_cast<size_t>(got));
  // Tested before the execute bit matters, so a module needs none. An empty recognizes is skipped,
  // as calling it would throw.
  if (modules.recognizes && modules.recognizes(bytes)) return ProgramKind::program_module;
  // The literal is split because the E would otherwise be read as a further hex digit of the
  // escape.
  const bool elf = bytes.size() >= 4 && std::memcmp(bytes.data(),
                                                    "\x7F"
                                                    "ELF",
                                                    4) == 0;
  const bool script = bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '!';
  if ((elf || script) && (info.st_mode & S_IXUSR) != 0) return ProgramKind::host_executable;
  return ProgramKind::not_runnable;
}

bool try_candidate(DosState& dos, const std::string& dos_path, std::string_view extension, const ModuleSupport& modules,
                   FoundProgram& found) {
  DosFileInfo info;
  if (dos_file_info(dos, dos_path, info) != dos_code::kOk || info.is_folder || info.device != DosDevice::none) {
    return false;
  }
  std::string host_path;
  if (dos_host_path(dos, dos_path, host_path) != dos_code::kOk) return false;
  found.dos_path = dos_path;
  found.host_path = host_path;
  // A batch file is told by its extension alone and is not opened here.
  found.kind = extension == "BAT" ? ProgramKind::batch : kind_of_host_file(host_path, modules);
  return true;
}

}  // namespace

bool find_program(DosState& dos, std::string_view word, const ModuleSupport& modules, FoundProgram& found) {
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole word is the
  // name.
  const size_t name_start = word.find_last_of("\\/:") + 1;
  const size_t dot = word.find('.', name_start);
  if (name_start >= word.size()) return false;
  if (dot != std::string_view::npos) {
    const std::string extension = to_upper_ascii(word.substr(dot + 1));
    for (std::string_view allowed : kProgramExtensions) {
      if (extension == allowed) return try_candidate(dos, std::string(word), allowed, modules, found);
    }
    return false;
  }
  for (std::string_view extension : kProgramExtensions) {
    const std::string candidate = std::string(word) + "." + std::string(extension);
    // The first existing file ends the search even if it is not_runnable: such a RUN.COM hides
    // RUN.BAT.
    if (try_candidate(dos, candidate, extension, modules, found)) return true;
  }
  return false;
}

}  // namespace korvanta
