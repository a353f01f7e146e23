/*
 * Makes, removes, lists and describes folders and files by DOS path, and keeps the current drive
 * and each drive's current folder in the shared DOS state. Apart from dos_host_path, a call that
 * takes a path first lets an image drive answer for itself. Other paths are parsed and walked to
 * an open host folder and a leaf name in it, and the host calls then work relative to that
 * descriptor. Calls that change the disk go through DOS's own refusals first, with write
 * protection after the access checks, so a name DOS would refuse anyway raises no critical error.
 */
#include "platform/dos/dos_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos/detail/dos_faults.h"
#include "platform/dos/detail/dos_folder_cache.h"
#include "platform/dos/detail/dos_host_walk.h"
#include "platform/dos/detail/dos_image_drive.h"
#include "platform/dos/detail/dos_room.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"

namespace korvanta {
namespace {

using detail::IoDirection;

// Packs local time into DOS's two words: years since 1980, month and day in 7, 4 and 5 bits, then
// hour, minute and half seconds in 5, 6 and 5. For 15 March 2024, 13:45:31, the date is 44 << 9 |
// 3 << 5 | 15 = 22639 and the time 13 << 11 | 45 << 5 | 15 = 28079, which reads back as 13:45:30.
void stamp(time_t when, DosFileInfo& info) {
  tm local{};
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    info.dos_date = (1 << 5) | 1;  // DOS has nothing before 1 January 1980
    info.dos_time = 0;
    return;
  }
  // Seven bits end at 127, the year 2107. Without the limit, 2108 would give 128 << 9 = 65536,
  // which the cast cuts to 0, and the file would be dated 1980. Month and day are kept as they
  // are.
  int year = std::min(local.tm_year - 80, 127);
  info.dos_date = static_cast<uint16_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  info.dos_time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// Only the owner's write bit decides read-only, as in dos_open. A folder's size is given as 0, and
// a file too long for 32 bits shows the largest value instead of a wrapped one.
void describe(const struct stat& status, DosFileInfo& info) {
  info.is_folder = S_ISDIR(status.st_mode);
  info.read_only = (status.st_mode & S_IWUSR) == 0;
  info.size_bytes = info.is_folder ? 0 : static_cast<uint32_t>(std::min<off_t>(status.st_size, UINT32_MAX));
  stamp(status.st_mtime, info);
}

// The folder that holds the leaf refuses changes when its owner may not
// write it, whoever the process runs as.
bool folder_writable(const detail::HostPlace& place) {
  // A folder that cannot be examined counts as not writable.
  struct stat info {};
  return fstat(place.folder.get(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

// Parses and walks; a device name or a root path is left to the caller.
uint16_t locate(DosState& state, std::string_view path, DosPathParts& parts, detail::HostPlace& place) {
  if (uint16_t code = parse_dos_path(state, path, parts); code != dos_code::kOk) return code;
  // For a device `place` is never filled in, so callers must look at `parts.device` before they
  // use it.
  if (parts.device != DosDevice::none) return detail::check_device_folders(state, parts);
  return detail::walk_to(state, parts, place);
}

// Nothing is opened here and the drive's open count does not move, so this asks without the open
// number that dos_open and the creates pass.
bool write_protected(const DriveEntry& drive) { return detail::fault_always(drive, FaultKind::write_protected); }

}  // namespace

uint16_t dos_make_folder(DosState& state, std::string_view path) {
  if (const auto* image = detail::image_drive_for(state, path)) return image->make_folder(state, path);
  DosPathParts parts;
  detail::HostPlace place;
  if (uint16_t code = locate(state, path, parts, place); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none || parts.leaf.empty()) return dos_code::kAccessDenied;
  // The limit is the one dos_change_folder applies, so no folder is made here that could not
  // become the current one.
  if (joined_folders(parts, true).size() > kDosFolderChars) return dos_code::kPathNotFound;
  DriveEntry& drive = state.drives[parts.drive];
  if (place.exists || drive.kind == DriveKind::tools || !folder_writable(place)) {
    return dos_code::kAccessDenied;
  }
  if (write_protected(drive)) {
    return detail::record_critical(state, parts.drive, critical_code::kWriteProtected);
  }
  // The room left counts only where a free size was set for the drive. A new folder takes nothing
  // from it, so a single free byte is enough.
  bool full =
      detail::fault_always(drive, FaultKind::disk_full) || (drive.free_bytes_set && detail::room_left(drive) == 0);
  if (full) return dos_code::kAccessDenied;
  const auto change = detail::begin_own_change(place.folder.get());
  const bool done = mkdirat(place.folder.get(), place.leaf.c_str(), 0777) == 0;
  const int error = errno;
  // The third argument is the name that appeared and the fourth the one that went. A failed change
  // is not reported, since the folder's names stayed as they were.
  if (done) detail::end_own_change(place.folder.get(), change, place.leaf, {});
  if (!done) {
    return detail::dos_code_of_errno(state, parts.drive, error, IoDirection::write, dos_code::kPathNotFound);
  }
  return dos_code::kOk;
}

uint16_t dos_remove_folder(DosState& state, std::string_view path) {
  if (const auto* image = detail::image_drive_for(state, path)) return image->remove_folder(state, path);
  DosPathParts parts;
  detail::HostPlace place;
  if (uint16_t code = locate(state, path, parts, place); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none) return dos_code::kPathNotFound;
  if (parts.leaf.empty()) return dos_code::kAccessDenied;
  if (!place.exists || !S_ISDIR(place.info.st_mode)) return dos_code::kPathNotFound;
  DriveEntry& drive = state.drives[parts.drive];
  std::string folder = joined_folders(parts, true);
  std::string_view current = drive.current_folder;
  // Neither the drive's current folder nor one above it may go, whether or not this is the current
  // drive. The backslash test keeps whole names apart: with GAMES\CHESS current, GAMES is refused,
  // but with GAMES2 current it is not.
  if (current == folder ||
      (current.size() > folder.size() && current.starts_with(folder) && current[folder.size()] == '\\')) {
    return dos_code::kCurrentDirectory;
  }
  if (drive.kind == DriveKind::tools || !folder_writable(place)) return dos_code::kAccessDenied;
  if (write_protected(drive)) {
    return detail::record_critical(state, parts.drive, critical_code::kWriteProtected);
  }
  const auto change = detail::begin_own_change(place.folder.get());
  // Whether the folder is empty is left to the host, which refuses to remove one that still holds
  // something.
  const bool done = unlinkat(place.folder.get(), place.leaf.c_str(), AT_REMOVEDIR) == 0;
  const int error = errno;
  if (done) detail::end_own_change(place.folder.get(), change, {}, place.leaf);
  if (!done) {
    return detail::dos_code_of_errno(state, parts.drive, error, IoDirection::write, dos_code::kPathNotFound);
  }
  return dos_code::kOk;
}

// Changes the text kept for the path's own drive and nothing else: the current drive and the host
// process's working directory stay as they were.
uint16_t dos_change_folder(DosState& state, std::string_view path) {
  if (const auto* image = detail::image_drive_for(state, path)) return image->change_folder(state, path);
  DosPathParts parts;
  detail::HostPlace place;
  if (uint16_t code = locate(state, path, parts, place); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none) return dos_code::kPathNotFound;
  std::string folder = joined_folders(parts, true);
  if (folder.size() > kDosFolderChars) return dos_code::kPathNotFound;
  if (!place.exists || !S_ISDIR(place.info.st_mode)) return dos_code::kPathNotFound;
  DriveEntry& drive = state.drives[parts.drive];
  // `copy` writes no terminator, so the next line must: AB put over GAMES would otherwise read
  // ABMES. The length check above keeps both writes within kDosFolderChars + 1 characters.
  folder.copy(drive.current_folder, kDosFolderChars);
  drive.current_folder[folder.size()] = '\0';
  return dos_code::kOk;
}

uint16_t dos_delete_file(DosState& state, std::string_view path) {
  if (const auto* image = detail::image_drive_for(state, path)) return image->delete_file(state, path);
  DosPathParts parts;
  detail::HostPlace place;
  if (uint16_t code = locate(state, path, parts, place); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none || parts.leaf.empty()) return dos_code::kAccessDenied;
  if (!place.exists) return dos_code::kFileNotFound;
  DriveEntry& drive = state.drives[parts.drive];
  // The file's own write bit has to be tested here, because the host's unlink asks for rights on
  // the folder and not on the file.
  if (!S_ISREG(place.info.st_mode) || (place.info.st_mode & S_IWUSR) == 0 || drive.kind == DriveKind::tools ||
      !folder_writable(place)) {
    return dos_code::kAccessDenied;
  }
  if (write_protected(drive)) {
    return detail::record_critical(state, parts.drive, critical_code::kWriteProtected);
  }
  const auto change = detail::begin_own_change(place.folder.get());
  const bool done = unlinkat(place.folder.get(), place.leaf.c_str(), 0) == 0;
  const int error = errno;
  if (done) detail::end_own_change(place.folder.get(), change, {}, place.leaf);
  if (!done) {
    return detail::dos_code_of_errno(state, parts.drive, error, IoDirection::write, dos_code::kFileNotFound);
  }
  // The size comes from the walk, before the name was removed.
  detail::give_back_room(drive, static_cast<uint64_t>(place.info.st_size));
  return dos_code::kOk;
}

// A number past the last drive gives an empty text.
std::string dos_current_folder(const DosState& state, uint8_t drive) {
  if (drive >= kDriveCount) return {};
  return state.drives[drive].current_folder;
}

// On a refusal the current drive stays as it was. The range is tested first, so the table is not
// read past its end.
bool dos_select_drive(DosState& state, uint8_t drive) {
  if (drive >= kDriveCount || state.drives[drive].kind == DriveKind::unmapped) return false;
  state.current_drive = drive;
  return true;
}

uint16_t dos_file_info(DosState& state, std::string_view path, DosFileInfo& info) {
  if (const auto* image = detail::image_drive_for(state, path)) return image->file_info(state, path, info);
  info = DosFileInfo{};
  DosPathParts parts;
  detail::HostPlace place;
  if (uint16_t code = locate(state, path, parts, place); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none) {
    // A device has no host file behind it, so the other fields keep their cleared values.
    info.device = parts.device;
    return dos_code::kOk;
  }
  if (!place.exists) return dos_code::kFileNotFound;
  if (!S_ISREG(place.info.st_mode) && !S_ISDIR(place.info.st_mode)) return dos_code::kAccessDenied;
  describe(place.info, info);
  info.read_only = info.read_only || state.drives[parts.drive].kind == DriveKind::tools;
  return dos_code::kOk;
}

// A pattern that matches nothing still returns kOk with no entries, so the caller has to look at
// the list itself.
uint16_t dos_list_folder(DosState& state, std::string_view pattern_path, std::vector<DosDirEntry>& entries) {
  if (const auto* image = detail::image_drive_for(state, pattern_path))
    return image->list_folder(state, pattern_path, entries);
  entries.clear();
  DosPathParts parts;
  if (uint16_t code = parse_dos_path(state, pattern_path, parts, true); code != dos_code::kOk) {
    return code;
  }
  // The last part serves as the pattern and is then cleared, so that the walk ends at the folder
  // and does not look for a file of that name. Clearing the device makes a device name here an
  // ordinary pattern too.
  std::string pattern = parts.leaf.empty() ? "*.*" : parts.leaf;
  parts.leaf.clear();
  parts.device = DosDevice::none;
  detail::HostPlace place;
  if (uint16_t code = detail::walk_to(state, parts, place); code != dos_code::kOk) return code;

  const DriveEntry& drive = state.drives[parts.drive];
  std::shared_ptr<const std::vector<detail::HostEntry>> names;
  if (drive.kind == DriveKind::tools) {
    std::vector<detail::HostEntry> tools;
    for (const auto& tool : detail::tool_files()) {
      tools.push_back({std::string(tool.dos_name), std::string(tool.host_name)});
    }
    std::sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) { return a.dos_name < b.dos_name; });
    names = std::make_shared<const std::vector<detail::HostEntry>>(std::move(tools));
  } else if (names = detail::folder_entries(place.folder.get()); names == nullptr) {
    // `errno` is still that of folder_entries; a call put in between could change it.
    return detail::dos_code_of_errno(state, parts.drive, errno, IoDirection::read, dos_code::kPathNotFound);
  }
  // A tool may be a symbolic link on the host and is described by what it points to. On other
  // drives the link itself is examined and drops out below, being neither file nor folder.
  int stat_flags = drive.kind == DriveKind::tools ? 0 : AT_SYMLINK_NOFOLLOW;
  for (const auto& name : *names) {
    if (!dos_name_matches(pattern, name.dos_name)) continue;
    struct stat status {};
    // A name that can no longer be examined, such as a file deleted since the names were read, is
    // passed over and does not fail the whole listing.
    if (fstatat(place.folder.get(), name.host_name.c_str(), &status, stat_flags) != 0) continue;
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) continue;
    if (drive.kind == DriveKind::folder &&
        detail::is_mount_point(place.folder.get(), name.host_name.c_str(), place.folder.get())) {
      continue;
    }
    DosDirEntry entry;
    entry.name = name.dos_name;
    describe(status, entry.info);
    entry.info.read_only = entry.info.read_only || drive.kind == DriveKind::tools;
    entries.push_back(std::move(entry));
  }
  return dos_code::kOk;
}

// Gives the host's path of an existing regular file; folders and devices are refused with access
// denied. On any failure `host_path` is left empty.
uint16_t dos_host_path(DosState& state, std::string_view path, std::string& host_path) {
  host_path.clear();
  DosPathParts parts;
  detail::HostPlace place;
  if (uint16_t code = locate(state, path, parts, place); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none || parts.leaf.empty()) return dos_code::kAccessDenied;
  if (!place.exists) return dos_code::kFileNotFound;
  if (!S_ISREG(place.info.st_mode)) return dos_code::kAccessDenied;
  host_path = place.host_path;
  return dos_code::kOk;
}

std::string dos_volume_label(const DosState& state, uint8_t drive) {
  const detail::ImageDriveCalls* image = detail::image_drive_at(state, drive);
  // Drives without image calls have no label and give an empty text.
  return image != nullptr ? image->volume_label(state.drives[drive]) : std::string{};
}

}  // namespace korvanta
