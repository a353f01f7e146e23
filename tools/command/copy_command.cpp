/*
 * Turns a source into a folder prefix and a list of names, and a destination into either a folder
 * or one file name, then copies the names one by one. For each, FileCopy opens the source, creates
 * a replacement for the target, moves the bytes in chunks and commits, or abandons the replacement
 * when reading, writing or a signal stops it. Signals are polled through StopSignals while the
 * copies run and acted on only after the loop. Refusals found before copying still report a count
 * of 0.
 */
#include "tools/command/copy_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/dos_files.h"
#include "platform/dos_folders.h"
#include "platform/dos_path.h"
#include "tools/command/command_line.h"
#include "tools/command/console_text.h"
#include "tools/command/dos_messages.h"
#include "tools/command/messages.h"
#include "tools/command/stop_signals.h"

namespace korvanta {
namespace {

constexpr size_t kCopyChunkBytes = 32768;

bool ends_in_folder_mark(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// The part of a path up to its last name: "C:\KORVANTA\" of
// "C:\KORVANTA\*.DAT", "C:" of "C:*.*", "" of "*.*".
std::string_view folder_prefix(std::string_view path) {
  const size_t end = path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view{} : path.substr(0, end + 1);
}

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

// Holds only references, so one object serves the whole list. Its methods put any reason for a
// failure on the screen themselves, and the caller only sees false.
class FileCopy {
 public:
  FileCopy(DosState& dos, DosReplacements& replacements, CommandOutput& screen, KeyInput& keys)
      : dos_(dos), replacements_(replacements), screen_(screen), keys_(keys) {}

  // One file onto `target`; false (with the reason on the screen) when it
  // was not copied, and then no partial copy is left behind.
  bool copy(std::string_view source, std::string_view target) {
    if (same_host_file(dos_, source, target)) {
      screen_.line(message::kCopyOntoItself);
      return false;
    }
    uint16_t input = 0;
    if (uint16_t code = dos_open(dos_, source, DosAccess::read, input); code != dos_code::kOk) {
      return fail(code);
    }
    // The result is kept so that the source handle is closed on success and failure alike.
    const bool copied = copy_from(input, target);
    dos_close(dos_, input);
    return copied;
  }

 private:
  bool fail(uint16_t code) {
    screen_.line(dos_failure_message(dos_, code));
    return false;
  }

  bool copy_from(uint16_t input, std::string_view target) {
    // Written beside the target and renamed over it only when whole, so a
    // copy that fails or is stopped leaves the old file as it was.
    uint16_t output = 0;
    if (uint16_t code = dos_create_replacement(dos_, replacements_, target, output); code != dos_code::kOk) {
      return fail(code);
    }
    const bool to_device = dos_handle_device(dos_, output) != DosDevice::none;
    // From the console: what is typed up to Ctrl-Z, in one piece.
    std::optional<std::string> typed;
    if (dos_handle_device(dos_, input) == DosDevice::console) {
      typed = read_console_text(keys_, screen_);
      // Ctrl-C at the keyboard has already shown "^C", so the empty reason adds no message.
      if (!typed) return discard(output, "");
    }
    std::vector<uint8_t> buffer(kCopyChunkBytes);
    for (;;) {
      if (StopSignals::caught() != 0) return discard(output, "");
      uint32_t got = 0;
      if (typed) {
        // Typed text goes through the same loop as file data: 70000 bytes leave as 32768, 32768
        // and 4464, and the empty fourth round ends the copy.
        got = static_cast<uint32_t>(std::min(typed->size(), buffer.size()));
        std::copy_n(typed->begin(), got, buffer.begin());
        typed->erase(0, got);
      } else if (uint16_t code = dos_read(dos_, input, buffer, got); code != dos_code::kOk) {
        return discard(output, dos_failure_message(dos_, code));
      }
      if (got == 0) break;
      // Console output takes the screen's own path, which expands tabs, instead of being written
      // through the handle.
      if (to_device && dos_handle_device(dos_, output) == DosDevice::console) {
        screen_.write(std::string_view(reinterpret_cast<const char*>(buffer.data()), got));
        continue;
      }
      uint32_t put = 0;
      const uint16_t code = dos_write(dos_, output, std::span(buffer.data(), got), put);
      if (code != dos_code::kOk) return discard(output, dos_failure_message(dos_, code));
      // A write can succeed and still take fewer bytes than it was given; that is treated as a
      // full disk, so a shortened copy is never committed.
      if (put < got) return discard(output, std::string(message::kDiskFull));
    }
    // A signal may arrive after the last check inside the loop; this one still keeps the old
    // target in place.
    if (StopSignals::caught() != 0) return discard(output, "");
    // Done after the last write, which would otherwise set a new modification time, and while both
    // handles are still open.
    if (!to_device) keep_mode_and_date(input, output);
    if (uint16_t code = dos_commit_replacement(dos_, replacements_, output); code != dos_code::kOk) {
      screen_.line(dos_failure_message(dos_, code));
      return false;
    }
    return true;
  }

  // A replacement that was not committed goes again.
  bool discard(uint16_t output, const std::string& why) {
    dos_abandon_replacement(dos_, replacements_, output);
    if (!why.empty()) screen_.line(why);
    return false;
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

void say_not_found(DosState& dos, uint16_t code, std::string_view source, CommandOutput& screen) {
  if (code == dos_code::kFileNotFound || code == dos_code::kPathNotFound) {
    screen.line(std::string(message::kFileNotFound) + std::string(message::kNameSeparator) +
                to_upper_ascii(source));
  } else {
    screen.line(dos_failure_message(dos, code));
  }
}

}  // namespace

bool run_copy(DosState& dos, DosReplacements& replacements, std::string_view source,
              std::string_view destination, CommandOutput& report, CommandOutput& screen, KeyInput& keys) {
  if (has_wildcard(destination)) {
    screen.line(message::kNoWildcards);
    report.line(count_line(0));
    return false;
  }
  // The files to copy, each as a DOS path and its own name.
  std::vector<std::string> names;
  std::string prefix;
  // Stays true for a pattern or folder that yields a single file, so it decides whether names are
  // listed, not how many files there are.
  bool several = has_wildcard(source);
  DosFileInfo info;
  const uint16_t info_code = several ? dos_code::kOk : dos_file_info(dos, source, info);
  if (!several && info_code == dos_code::kOk && info.is_folder) several = true;
  if (several) {
    std::string pattern(source);
    // A folder becomes a pattern over its contents: "C:\DATA" turns into "C:\DATA\*.*", whose
    // prefix "C:\DATA\" is later put before each name found.
    if (!has_wildcard(source)) pattern += ends_in_folder_mark(source) ? "*.*" : "\\*.*";
    prefix = folder_prefix(pattern);
    std::vector<DosDirEntry> entries;
    const uint16_t code = dos_list_folder(dos, pattern, entries);
    for (const auto& entry : entries) {
      if (!entry.info.is_folder) names.push_back(entry.name);
    }
    if (code != dos_code::kOk || names.empty()) {
      // The listing can succeed and still leave no names, when it holds only folders; that is
      // reported as file not found.
      say_not_found(dos, code == dos_code::kOk ? dos_code::kFileNotFound : code, source, screen);
      report.line(count_line(0));
      return false;
    }
  } else if (info_code != dos_code::kOk) {
    say_not_found(dos, info_code, source, screen);
    report.line(count_line(0));
    return false;
  } else {
    DosPathParts parts;
    if (uint16_t code = parse_dos_path(dos, source, parts); code != dos_code::kOk) {
      say_not_found(dos, code, source, screen);
      report.line(count_line(0));
      return false;
    }
    prefix = folder_prefix(source);
    names.push_back(parts.leaf);
  }

  // A folder takes each file under its own name; anything else is the
  // name of the one copy.
  std::string target_folder;
  // An empty destination counts as a folder with an empty prefix, so each target is the bare name,
  // which DOS resolves in the current folder.
  bool into_folder = destination.empty() || ends_in_folder_mark(destination);
  if (!into_folder) {
    DosFileInfo target_info;
    into_folder = dos_file_info(dos, destination, target_info) == dos_code::kOk && target_info.is_folder;
    if (into_folder) target_folder = std::string(destination) + "\\";
  } else {
    target_folder = destination;
  }
  // Several files onto one name would overwrite one another, so this is refused before anything is
  // opened.
  if (!into_folder && names.size() > 1) {
    screen.line(message::kNoConcatenation);
    report.line(count_line(0));
    return false;
  }

  FileCopy file_copy(dos, replacements, screen, keys);
  int copied = 0;
  int stopped_by = 0;
  {
    const StopSignals stop_signals;
    for (const auto& name : names) {
      const std::string from = prefix + name;
      if (several) report.line(to_upper_ascii(from));
      const std::string to = into_folder ? target_folder + name : std::string(destination);
      // The first failure ends the run; files already copied stay and are counted.
      if (!file_copy.copy(from, to)) break;
      ++copied;
    }
    // Read while stop_signals is still alive. The interpreter is ended only after its scope
    // closes, when copy has already closed the source and abandoned the replacement.
    stopped_by = StopSignals::caught();
  }
  if (stopped_by != 0) end_for_signal(stopped_by);
  report.line(count_line(copied));
  return copied == static_cast<int>(names.size());
}

}  // namespace korvanta
