#include "platform/dos/dos_drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/dos/detail/dos_image_drive.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_drive_settings.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/tools_folder.h"
#include "platform/machine/machine.h"

namespace korvanta {
namespace {

// One setting of one drive, from the environment or else the file.
struct Setting {
  std::optional<std::string> value;
  std::string origin;  // how the user wrote it, for messages
  bool from_environment = false;
};

Setting find_setting(const DriveSources& sources, const std::string& variable, const std::string& section,
                     std::string_view key) {
  Setting setting;
  // An empty value counts as unset, in the environment as in the file.
  if (sources.environment) {
    setting.value = sources.environment(variable);
    if (setting.value && !setting.value->empty()) {
      setting.origin = variable;
      setting.from_environment = true;
      return setting;
    }
  }
  setting.value.reset();
  if (sources.config) {
    setting.value = sources.config(section, key);
    if (setting.value && setting.value->empty()) setting.value.reset();
    setting.origin = "korvanta.conf [" + section + "] " + std::string(key);
  }
  return setting;
}

std::string absolute(const std::string& path, const std::string& base) {
  std::string out = !path.empty() && path.front() == '/' ? path : base + "/" + path;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The folder with every link resolved when it exists, else as written.
std::string canonical(const std::string& path) {
  if (path.empty()) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

bool make_folders(const std::string& path, std::string& error) {
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

DiskFormat default_format(uint8_t drive) {
  return drive <= kDriveB ? DiskFormat::diskette_1200k : DiskFormat::hard_disk;
}

// The current folder that the host folder `start` is on `root`'s drive, in
// DOS form; nullopt when it is not inside, or a name on the way is not one
// DOS can see.
std::optional<std::string> folder_inside(const std::string& root, const std::string& start) {
  if (start == root) return std::string{};
  std::string stem = root == "/" ? root : root + "/";
  if (!start.starts_with(stem)) return std::nullopt;
  std::string rest = start.substr(stem.size());
  std::string folder;
  std::string name;
  for (size_t begin = 0; begin <= rest.size();) {
    size_t end = rest.find('/', begin);
    if (end == std::string::npos) end = rest.size();
    if (!dos_name_of_host(rest.substr(begin, end - begin), name)) return std::nullopt;
    if (!folder.empty()) folder += '\\';
    folder += name;
    begin = end + 1;
  }
  if (folder.size() > kDosFolderChars) return std::nullopt;
  return folder;
}

bool set_folder(DriveEntry& entry, const std::string& folder, const std::string& origin, std::string& error) {
  if (folder.size() >= kHostFolderBytes) {
    error = origin + ": the folder name is too long";
    return false;
  }
  std::memcpy(entry.host_folder, folder.c_str(), folder.size() + 1);
  return true;
}

// Reads the free space, format and fault of one drive.
bool read_drive_details(const DriveSources& sources, uint8_t drive, DriveEntry& entry, std::string& error) {
  std::string letter(1, static_cast<char>('A' + drive));
  std::string section = "drive_" + std::string(1, static_cast<char>('a' + drive));
  std::string variable = "KORVANTA_DRIVE_" + letter;

  Setting free = find_setting(sources, variable + "_FREE", section, "free");
  if (free.value) {
    if (!parse_byte_count(*free.value, entry.free_bytes)) {
      error = free.origin + ": not a byte count: '" + *free.value + "'";
      return false;
    }
    entry.free_bytes_set = true;
  }
  entry.format = default_format(drive);
  Setting format = find_setting(sources, variable + "_FORMAT", section, "format");
  if (format.value && !parse_disk_format(*format.value, entry.format)) {
    error = format.origin + ": unknown format '" + *format.value + "' (hard, 360k, 720k, 1200k, 1440k)";
    return false;
  }
  Setting fault = find_setting(sources, "KORVANTA_FAULT_" + letter, section, "fault");
  if (fault.value && !parse_drive_fault(*fault.value, entry.fault)) {
    error = fault.origin + ": unknown fault '" + *fault.value +
            "' (not_ready, media_error, write_protected or disk_full, optionally :N or :N-M; none)";
    return false;
  }
  return true;
}

// A file is a disk image, known by what it holds, whatever its name. What
// the installer's --from names must exist: a drive for a one-off option
// that is not ready would only hide the typing error.
bool settle_kind(DriveEntry& entry, const std::string& origin, bool must_exist, std::string& error) {
  struct stat info {};
  if (stat(entry.host_folder, &info) != 0) {
    if (must_exist) error = origin + " " + entry.host_folder + ": " + std::strerror(errno);
    return !must_exist;
  }
  if (!S_ISREG(info.st_mode)) return true;
  const detail::ImageDriveCalls* images = detail::image_drive_calls();
  std::string fault;
  if (images == nullptr || !images->recognize(entry.host_folder, fault)) {
    error = origin + ": " + entry.host_folder +
            (images == nullptr ? " is a file, and this program reads no disk images"
                               : " is no FAT12 or FAT16 disk image: " + fault);
    return false;
  }
  entry.kind = DriveKind::image;
  return true;
}

}  // namespace

void map_drive_folder(DosState& dos, uint8_t drive, std::string_view host_folder, DiskFormat format) {
  if (drive >= kDriveCount || host_folder.size() >= kHostFolderBytes) return;
  DriveEntry& entry = dos.drives[drive];
  entry = DriveEntry{};
  entry.kind = drive == kDriveZ ? DriveKind::tools : DriveKind::folder;
  entry.format = format;
  host_folder.copy(entry.host_folder, host_folder.size());
  entry.host_folder[host_folder.size()] = '\0';
  const detail::ImageDriveCalls* images = detail::image_drive_calls();
  std::string fault;
  if (drive != kDriveZ && images != nullptr && images->recognize(entry.host_folder, fault)) {
    entry.kind = DriveKind::image;
  }
}

namespace {

// Maps `drive` from its settings, or as the default C: or the tools Z:;
// leaves it unmapped otherwise. False with `error` when a setting cannot be
// taken. `a_set` tells whether a setting named A: (even as none).
bool map_drive(DosState& dos, const DriveSources& sources, uint8_t drive, const std::string& prefix,
               const std::string& start, bool& a_set, std::string& error) {
  DriveEntry& entry = dos.drives[drive];
  if (!read_drive_details(sources, drive, entry, error)) return false;
  std::string letter(1, static_cast<char>('A' + drive));
  std::string section = "drive_" + std::string(1, static_cast<char>('a' + drive));
  Setting folder = find_setting(sources, "KORVANTA_DRIVE_" + letter, section, "folder");
  const bool from_option = drive == kDriveA && !sources.source_drive_a.empty();
  if (from_option) folder = Setting{sources.source_drive_a, "--from", true};
  std::string host_folder;
  if (folder.value) {
    if (drive == kDriveA) a_set = true;
    if (*folder.value == "none") return true;
    host_folder = absolute(*folder.value, folder.from_environment ? start : prefix);
  } else if (drive == kDriveC) {
    if (prefix.empty()) {
      error = "no home folder for drive C:; set KORVANTA_PREFIX or KORVANTA_DRIVE_C";
      return false;
    }
    host_folder = prefix + "/drive_c";
    if (!make_folders(host_folder, error)) return false;
  } else if (drive == kDriveZ && !sources.tools_folder.empty()) {
    host_folder = sources.tools_folder;
  } else {
    return true;
  }
  entry.kind = drive == kDriveZ ? DriveKind::tools : DriveKind::folder;
  std::string origin = folder.value ? folder.origin : "drive " + letter + ":";
  const std::string resolved = canonical(host_folder);
  if (drive != kDriveZ && is_system_folder(resolved)) {
    error = origin + ": " + resolved + " is a folder of /proc, /sys or /dev, which no drive may map";
    return false;
  }
  if (!set_folder(entry, resolved, origin, error)) return false;
  if (!settle_kind(entry, origin, from_option, error)) return false;
  return true;
}

// Makes current the drive and folder the program starts in: inside the most
// specific mapped drive that holds the start folder, else A: as the start
// folder itself (unless a setting named A:), else C:.
bool choose_start(DosState& dos, const std::string& start, bool a_set, std::string& error) {
  std::optional<std::string> best_folder;
  size_t best_root = 0;
  for (uint8_t drive = 0; drive < kDriveZ; ++drive) {
    const DriveEntry& entry = dos.drives[drive];
    if (entry.kind != DriveKind::folder || start.empty()) continue;
    std::string root = entry.host_folder;
    auto inside = folder_inside(root, start);
    if (inside && (!best_folder || root.size() > best_root)) {
      best_folder = inside;
      best_root = root.size();
      dos.current_drive = drive;
    }
  }
  if (best_folder) {
    DriveEntry& entry = dos.drives[dos.current_drive];
    std::memcpy(entry.current_folder, best_folder->c_str(), best_folder->size() + 1);
    return true;
  }
  if (!a_set && !start.empty()) {
    if (is_system_folder(start)) {
      error = "the start folder " + start + " is a folder of /proc, /sys or /dev, which no drive may map";
      return false;
    }
    DriveEntry& a = dos.drives[kDriveA];
    a.kind = DriveKind::folder;
    if (!set_folder(a, start, "the start folder", error)) return false;
  }
  dos.current_drive = kDriveA;
  if (dos.drives[kDriveA].kind == DriveKind::unmapped) {
    dos.current_drive = dos.drives[kDriveC].kind != DriveKind::unmapped ? kDriveC : kDriveA;
  }
  return true;
}

}  // namespace

bool setup_drives(DosState& dos, const DriveSources& sources, std::string& error) {
  error.clear();
  for (auto& entry : dos.drives) entry = DriveEntry{};
  clear_critical_error(dos);
  const std::string prefix = korvanta_prefix(sources.environment);
  const std::string start = canonical(sources.start_folder);
  bool a_set = false;
  for (uint8_t drive = 0; drive < kDriveCount; ++drive) {
    if (!map_drive(dos, sources, drive, prefix, start, a_set, error)) return false;
  }
  if (!sources.source_drive_a.empty()) {
    dos.current_drive = kDriveA;
    return true;
  }
  return choose_start(dos, start, a_set, error);
}

bool setup_drives(Machine& machine, const ConfigLookup& config, std::string& error, std::string_view source_drive_a) {
  DriveSources sources;
  sources.config = config;
  sources.source_drive_a = source_drive_a;
  sources.environment = host_environment;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) != nullptr) sources.start_folder = folder;
  // Z: holds the interpreter: beside this program, else in the installed bin folder.
  if (std::string own_folder = program_folder(); !own_folder.empty()) {
    bool found = false;
    sources.tools_folder = choose_tools_folder(own_folder, installed_bin_folder(), found);
  }
  return setup_drives(machine.state().dos, sources, error);
}

}  // namespace korvanta
