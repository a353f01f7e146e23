#include "tools/command/copy_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_path.h"
#include "tools/command/command_line.h"
#include "tools/command/console_text.h"
#include "tools/command/dos_messages.h"
#include "tools/command/messages.h"
#include "tools/command/stop_signals.h"

namespace korvanta {
namespace {

constexpr size_t kCopyChunkBytes = 32768;

std::string count_line(int files) {
  std::string count = std::to_string(files);
  // Right-aligns the number in nine columns: 3 becomes eight blanks and "3". A longer number is
  // kept whole.
  if (count.size() < 9) count.insert(0, 9 - count.size(), ' ');
  return count + std::string(message::kFilesSuffix) + " kopiert";
}

// Handles below kFirstFileHandle have no slot in the table, so they give -1, as do those past its
// end; the caller takes a negative result as nothing to work on.
int host_descriptor(const DosState& dos, uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kFirstFileHandle + kDosHandleCount) return -1;
  return dos.handles[handle - kFirstFileHandle].host_fd;
}

// True when both DOS names lead to one host file, by whatever spelling,
// drive or link.
bool same_host_file(DosState& dos, std::string_view first, std::string_view second) {
  std::string first_host;
  std::string second_host;
  if (dos_host_path(dos, first, first_host) != dos_code::kOk) return false;
  if (dos_host_path(dos, second, second_host) != dos_code::kOk) return false;
  struct stat first_info {};
  struct stat second_info {};
  // Device and inode together identify a host file. A target that does not exist yet fails its
  // stat, so it counts as different and the copy goes ahead.
  return stat(first_host.c_str(), &first_info) == 0 && stat(second_host.c_str(), &second_info) == 0 &&
         first_info.st_dev == second_info.st_dev && first_info.st_ino == second_info.st_ino;
}

// A source opened for one copy, closed when the copy is done.
class OpenSource {
 public:
  OpenSource(DosState& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  ~OpenSource() { dos_close(dos_, handle_); }
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;

 private:
  DosState& dos_;
  uint16_t handle_;
};

class FileCopy {
 public:
  FileCopy(DosState& dos, DosReplacements& replacements, CommandOutput& screen, KeyInput& keys)
      : dos_(dos), replacements_(replacements), screen_(screen), keys_(keys) {}

  // One file onto `target`; a failure (with the reason on the screen) when
  // it was not copied, and then no partial copy is left behind.
  CommandStatus copy(std::string_view source, std::string_view target) {
    if (same_host_file(dos_, source, target)) {
      screen_.line(message::kCopyOntoItself);
      return CommandStatus::failure();
    }
    uint16_t input = 0;
    if (uint16_t code = dos_open(dos_, source, DosAccess::read, input); code != dos_code::kOk) {
      return report_failure(dos_, code, screen_);
    }
    // Closed also when the session ends while COPY CON waits for a key.
    const OpenSource open_source(dos_, input);
    return copy_from(input, target);
  }

 private:
  CommandStatus copy_from(uint16_t input, std::string_view target) {
    // From the console: what is typed up to Ctrl-Z, in one piece, read
    // before the target is made, as DOS's COPY fills its buffer first (and
    // nothing is left open when the session ends while it waits for a key).
    std::optional<std::string> typed;
    if (dos_handle_device(dos_, input) == DosDevice::console) {
      typed = read_console_text(keys_, screen_);
      if (!typed) return CommandStatus::failure();
    }
    // Written beside the target and renamed over it only when whole, so a
    // copy that fails or is stopped leaves the old file as it was.
    uint16_t output = 0;
    if (uint16_t code = dos_create_replacement(dos_, replacements_, target, output); code != dos_code::kOk) {
      return report_failure(dos_, code, screen_);
    }
    const bool to_device = dos_handle_device(dos_, output) != DosDevice::none;
    std::vector<uint8_t> buffer(kCopyChunkBytes);
    for (;;) {
      if (StopSignals::caught() != 0) return give_up(output);
      uint32_t got = 0;
      if (typed) {
        got = static_cast<uint32_t>(std::min(typed->size(), buffer.size()));
        std::copy_n(typed->begin(), got, buffer.begin());
        typed->erase(0, got);
      } else if (uint16_t code = dos_read(dos_, input, buffer, got); code != dos_code::kOk) {
        return give_up(output, code);
      }
      if (got == 0) break;
      if (to_device && dos_handle_device(dos_, output) == DosDevice::console) {
        screen_.write(std::string_view(reinterpret_cast<const char*>(buffer.data()), got));
        continue;
      }
      uint32_t put = 0;
      const uint16_t code = dos_write(dos_, output, std::span(buffer.data(), got), put);
      if (code != dos_code::kOk) return give_up(output, code);
      if (put < got) {
        dos_abandon_replacement(dos_, replacements_, output);
        screen_.line(message::kDiskFull);
        return CommandStatus::disk_full();
      }
    }
    if (StopSignals::caught() != 0) return give_up(output);
    if (!to_device) keep_mode_and_date(input, output);
    if (uint16_t code = dos_commit_replacement(dos_, replacements_, output); code != dos_code::kOk) {
      return report_failure(dos_, code, screen_);
    }
    return CommandStatus::success();
  }

  // A replacement that was not committed goes again: stopped (Ctrl-C at
  // the console, a signal) without a word, or for the DOS `code` that
  // failed it.
  CommandStatus give_up(uint16_t output, uint16_t code = dos_code::kOk) {
    // Read before the copy goes, which could meet a device error of its own.
    const std::string why = code == dos_code::kOk ? std::string() : dos_failure_message(dos_, code);
    const CommandStatus status =
        code == dos_code::kOk ? CommandStatus::failure() : CommandStatus::of_dos_code(dos_, code);
    dos_abandon_replacement(dos_, replacements_, output);
    if (!why.empty()) screen_.line(why);
    return status;
  }

  void keep_mode_and_date(uint16_t input, uint16_t output) {
    const int from = host_descriptor(dos_, input);
    const int to = host_descriptor(dos_, output);
    struct stat info {};
    if (from < 0 || to < 0 || fstat(from, &info) != 0) return;
    // Only the nine permission bits are carried over, with owner write added: 0555 becomes 0755
    // and 0444 becomes 0644.
    fchmod(to, (info.st_mode & 0777) | S_IWUSR);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(to, times);
  }

  DosState& dos_;
  DosReplacements& replacements_;
  CommandOutput& screen_;
  KeyInput& keys_;
};

// The files a COPY takes: each by its own name in one folder.
struct CopySources {
  std::string prefix;  // the folder as the source named it: "C:\KORVANTA\", "C:", ""
  std::vector<std::string> names;
  bool several = false;  // a pattern or a folder: each name is listed as it is copied
};

// The source as a file, a folder's files or a pattern's; a failure when it
// names none (said on `screen`).
CommandStatus find_sources(DosState& dos, std::string_view source, CopySources& sources, CommandOutput& screen) {
  sources.several = has_wildcard(source);
  DosFileInfo info;
  const uint16_t info_code = sources.several ? dos_code::kOk : dos_file_info(dos, source, info);
  if (!sources.several && info_code == dos_code::kOk && info.is_folder) sources.several = true;
  if (!sources.several) {
    DosPathParts parts;
    const uint16_t code = info_code != dos_code::kOk ? info_code : parse_dos_path(dos, source, parts);
    if (code != dos_code::kOk) return report_not_found(dos, code, source, screen);
    sources.prefix = folder_prefix(source);
    sources.names.push_back(parts.leaf);
    return CommandStatus::success();
  }
  std::string pattern(source);
  if (!has_wildcard(source)) pattern += ends_in_folder_mark(source) ? "*.*" : "\\*.*";
  sources.prefix = folder_prefix(pattern);
  std::vector<DosDirEntry> entries;
  const uint16_t code = dos_list_folder(dos, pattern, entries);
  for (const auto& entry : entries) {
    if (!entry.info.is_folder) sources.names.push_back(entry.name);
  }
  if (code != dos_code::kOk || sources.names.empty()) {
    return report_not_found(dos, code == dos_code::kOk ? dos_code::kFileNotFound : code, source, screen);
  }
  return CommandStatus::success();
}

// Where the copies go: a folder takes each file under its own name
// (`folder`, ready for a name to follow); anything else is the name of the
// one copy (`folder` empty).
struct CopyTarget {
  bool into_folder = false;
  std::string folder;
};

CopyTarget find_target(DosState& dos, std::string_view destination) {
  CopyTarget target;
  if (destination.empty() || ends_in_folder_mark(destination)) {
    target.into_folder = true;
    target.folder = destination;
    return target;
  }
  DosFileInfo info;
  target.into_folder = dos_file_info(dos, destination, info) == dos_code::kOk && info.is_folder;
  if (target.into_folder) target.folder = std::string(destination) + "\\";
  return target;
}

// Copies each source in turn until one fails. TERM, HUP and INT meanwhile
// end the interpreter once the copy under way has taken its temporary away.
CommandStatus copy_each(FileCopy& file_copy, const CopySources& sources, const CopyTarget& target,
                        std::string_view destination, CommandOutput& report, int& copied) {
  CommandStatus status = CommandStatus::success();
  int stopped_by = 0;
  {
    const StopSignals stop_signals;
    for (const auto& name : sources.names) {
      const std::string from = sources.prefix + name;
      if (sources.several) report.line(to_upper_ascii(from));
      const std::string to = target.into_folder ? target.folder + name : std::string(destination);
      status = file_copy.copy(from, to);
      if (!status.succeeded()) break;
      ++copied;
    }
    stopped_by = StopSignals::caught();
  }
  if (stopped_by != 0) end_for_signal(stopped_by);
  return status;
}

}  // namespace

CommandStatus run_copy(DosState& dos, DosReplacements& replacements, std::string_view source,
                       std::string_view destination, CommandOutput& report, CommandOutput& screen, KeyInput& keys) {
  CommandStatus status = CommandStatus::success();
  int copied = 0;
  CopySources sources;
  if (has_wildcard(destination)) {
    screen.line(message::kNoWildcards);
    status = CommandStatus::failure();
  } else if (status = find_sources(dos, source, sources, screen); status.succeeded()) {
    const CopyTarget target = find_target(dos, destination);
    if (!target.into_folder && sources.names.size() > 1) {
      screen.line(message::kNoConcatenation);
      status = CommandStatus::failure();
    } else {
      FileCopy file_copy(dos, replacements, screen, keys);
      status = copy_each(file_copy, sources, target, destination, report, copied);
    }
  }
  report.line(count_line(copied));
  return status;
}

}  // namespace korvanta
