/*
 * Turns the text of a drive setting into a value and tells whether a host folder belongs to the
 * kernel. The parsers are strict: the whole text must match, and the output argument counts only
 * after a true return. Fault windows and byte counts share one number helper, and each caller adds
 * its own range check.
 */
#include "platform/dos/dos_drive_settings.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <charconv>
#include <limits>
#include <string>

namespace korvanta {
namespace {

bool parse_number(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  // An unsigned from_chars takes no sign or leading blank and reports overflow; the end check
  // refuses trailing text, so "12k" fails.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool parse_drive_fault(std::string_view text, DriveFault& fault) {
  fault = DriveFault{};
  if (text == "none") return true;
  auto colon = text.find(':');
  // With no colon, substr gets npos and the whole text is the kind.
  std::string_view kind = text.substr(0, colon);
  struct Kind {
    std::string_view name;
    FaultKind kind;
  };
  static constexpr Kind kKinds[] = {{"not_ready", FaultKind::not_ready},
                                    {"media_error", FaultKind::media_error},
                                    {"write_protected", FaultKind::write_protected},
                                    {"disk_full", FaultKind::disk_full}};
  bool known = false;
  for (const auto& entry : kKinds) {
    if (entry.name == kind) {
      fault.kind = entry.kind;
      known = true;
    }
  }
  if (!known) return false;
  if (colon == std::string_view::npos) return true;

  std::string_view window = text.substr(colon + 1);
  auto dash = window.find('-');
  uint64_t first = 0;
  uint64_t last = 0;
  constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
  // Opens count from 1, so 0 is refused, and so is the empty window of "not_ready:".
  if (!parse_number(window.substr(0, dash), first) || first == 0 || first > kMost) return false;
  if (dash == std::string_view::npos) {
    last = first;
  } else if (dash + 1 == window.size()) {
    // "3-" runs from 3 to the largest 32-bit value, while "3" gives 3 to 3 and "5-3" is refused.
    last = kMost;
  } else if (!parse_number(window.substr(dash + 1), last) || last < first || last > kMost) {
    return false;
  }
  fault.windowed = true;
  fault.first_open = static_cast<uint32_t>(first);
  fault.last_open = static_cast<uint32_t>(last);
  return true;
}

bool parse_byte_count(std::string_view text, uint64_t& bytes) {
  return parse_number(text, bytes) && bytes <= uint64_t{std::numeric_limits<int64_t>::max()};
}

bool is_system_folder(std::string_view folder) {
  for (std::string_view system : {"/proc", "/sys", "/dev"}) {
    // The slash test keeps a name that merely begins alike, such as /devices, from matching /dev.
    if (folder.starts_with(system) && (folder.size() == system.size() || folder[system.size()] == '/')) {
      return true;
    }
  }
  struct statfs file_system {};
  // A folder that statfs cannot examine, such as a missing one, does not count as the kernel's.
  if (statfs(std::string(folder).c_str(), &file_system) != 0) return false;
  return file_system.f_type == PROC_SUPER_MAGIC || file_system.f_type == SYSFS_MAGIC;
}

// An unknown name leaves `format` untouched, so a default the caller put there survives.
bool parse_disk_format(std::string_view text, DiskFormat& format) {
  struct Name {
    std::string_view text;
    DiskFormat format;
  };
  static constexpr Name kNames[] = {{"hard", DiskFormat::hard_disk},
                                    {"360k", DiskFormat::diskette_360k},
                                    {"720k", DiskFormat::diskette_720k},
                                    {"1200k", DiskFormat::diskette_1200k},
                                    {"1440k", DiskFormat::diskette_1440k}};
  for (const auto& name : kNames) {
    if (name.text == text) {
      format = name.format;
      return true;
    }
  }
  return false;
}

}  // namespace korvanta
