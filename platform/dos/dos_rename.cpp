/*
 * Renames a plain file on a mapped drive, working on the host through descriptors of the two
 * folders. A disk image does its own renaming; for other drives both names are located first, then
 * the drive's kind, the folders' permissions and the write-protect fault are checked, and only
 * then is the host changed. begin_own_change is called for the folders before the host's rename,
 * and end_own_change after it has succeeded.
 */
#include "platform/dos/dos_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/detail/dos_faults.h"
#include "platform/dos/detail/dos_folder_cache.h"
#include "platform/dos/detail/dos_host_walk.h"
#include "platform/dos/detail/dos_image_drive.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"

namespace korvanta {
namespace {

using detail::IoDirection;

// Parses and walks a name of a file, not a device or a root.
uint16_t locate_file(DosState& state, std::string_view path, DosPathParts& parts, detail::HostPlace& place) {
  if (uint16_t code = parse_dos_path(state, path, parts); code != dos_code::kOk) return code;
  if (parts.device != DosDevice::none) {
    // A refusal of the folders in front of the device name goes before the 5 for the device
    // itself.
    if (uint16_t code = detail::check_device_folders(state, parts); code != dos_code::kOk) return code;
    return dos_code::kAccessDenied;
  }
  if (parts.leaf.empty()) return dos_code::kAccessDenied;
  return detail::walk_to(state, parts, place);
}

bool owner_may_write(int fd) {
  struct stat info {};
  // Reads the owner's permission bit instead of asking the host for access, so the answer doesn't
  // depend on the user this runs as. A failed fstat counts as not writable.
  return fstat(fd, &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

bool same_folder(int first_fd, int second_fd) {
  struct stat first {};
  struct stat second {};
  // Inode numbers are unique only within one file system, so the device must be equal too.
  return fstat(first_fd, &first) == 0 && fstat(second_fd, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Gives the entry its new name without replacing one that has it: in one
// step where the file system can; elsewhere by a second link made first and
// the first one removed after, so the file keeps a name throughout.
// Returns 0 or the host's error.
int rename_without_replacing(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name) {
  if (renameat2(from_folder, from_name.c_str(), to_folder, to_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL comes from a file system that lacks the flag, ENOSYS from a kernel that lacks the call.
  // Other errors, such as EEXIST, are final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // linkat fails with EEXIST on an existing name, so this way replaces nothing either.
  if (linkat(from_folder, from_name.c_str(), to_folder, to_name.c_str(), 0) != 0) return errno;
  if (unlinkat(from_folder, from_name.c_str(), 0) != 0) {
    // Saved because the next unlinkat, which takes the new link back, may change errno.
    const int error = errno;
    unlinkat(to_folder, to_name.c_str(), 0);
    return error;
  }
  return 0;
}

}  // namespace

uint16_t dos_rename_file(DosState& state, std::string_view from, std::string_view to) {
  if (const auto* image = detail::image_drive_for(state, from)) return image->rename_file(state, from, to);
  DosPathParts from_parts;
  detail::HostPlace from_place;
  if (uint16_t code = locate_file(state, from, from_parts, from_place); code != dos_code::kOk) return code;
  if (!from_place.exists) return dos_code::kFileNotFound;
  if (!S_ISREG(from_place.info.st_mode)) return dos_code::kAccessDenied;

  DosPathParts to_parts;
  if (uint16_t code = parse_dos_path(state, to, to_parts); code != dos_code::kOk) return code;
  // Compared before the target is walked, so a target on another drive gives 17 even when its
  // folder is missing there. locate_file then parses the same name again.
  if (to_parts.drive != from_parts.drive) return dos_code::kNotSameDevice;
  detail::HostPlace to_place;
  if (uint16_t code = locate_file(state, to, to_parts, to_place); code != dos_code::kOk) return code;
  // Renaming a file to its own name ends here too, also when only the case differs, as both names
  // lead to the same entry.
  if (to_place.exists) return dos_code::kAccessDenied;

  DriveEntry& drive = state.drives[from_parts.drive];
  if (drive.kind == DriveKind::tools || !owner_may_write(from_place.folder.get()) ||
      !owner_may_write(to_place.folder.get())) {
    return dos_code::kAccessDenied;
  }
  if (detail::fault_always(drive, FaultKind::write_protected)) {
    return detail::record_critical(state, from_parts.drive, critical_code::kWriteProtected);
  }

  const int from_folder = from_place.folder.get();
  const int to_folder = to_place.folder.get();
  const bool one_folder = same_folder(from_folder, to_folder);
  const auto from_change = detail::begin_own_change(from_folder);
  const auto to_change = one_folder ? from_change : detail::begin_own_change(to_folder);
  const int error = rename_without_replacing(from_folder, from_place.leaf, to_folder, to_place.leaf);
  if (error != 0) {
    // The check above saw no such name, but the host may have gained one since; the rename itself
    // is what keeps it from being replaced.
    if (error == EEXIST) return dos_code::kAccessDenied;  // a name made meanwhile
    if (error == EXDEV) return dos_code::kNotSameDevice;  // another file system inside the drive
    return detail::dos_code_of_errno(state, from_parts.drive, error, IoDirection::write, dos_code::kFileNotFound);
  }
  // A single folder gets one call with the added and the removed name; with two, each is told only
  // of its own half.
  if (one_folder) {
    detail::end_own_change(from_folder, from_change, to_place.leaf, from_place.leaf);
  } else {
    detail::end_own_change(from_folder, from_change, {}, from_place.leaf);
    detail::end_own_change(to_folder, to_change, to_place.leaf, {});
  }
  return dos_code::kOk;
}

}  // namespace korvanta
