#include "platform/dos/detail/dos_host_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/detail/dos_faults.h"
#include "platform/dos/detail/dos_folder_cache.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/tools_folder.h"

namespace korvanta::detail {
namespace {

constexpr ToolFile kToolFiles[] = {
    {"COMMAND.COM", kInterpreterHostName},
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The host name of the entry DOS calls `dos_name`, if the folder has one:
// the name spelt as DOS spells it (in UTF-8) when the host has it, else the
// folder's listing. `info` gets the entry's own status when the exact
// spelling found it (`have_info`).
bool find_entry(const DriveEntry& drive, int folder_fd, const std::string& dos_name, std::string& host_name,
                struct stat& info, bool& have_info) {
  have_info = false;
  if (drive.kind == DriveKind::tools) {
    for (const auto& tool : kToolFiles) {
      if (tool.dos_name == dos_name) {
        host_name = tool.host_name;
        return true;
      }
    }
    return false;
  }
  // A name DOS could not see in a listing (a device name) is not found
  // by its exact spelling either.
  std::string exact = host_name_of_dos(dos_name);
  std::string seen;
  if (!dos_name_of_host(exact, seen) || seen != dos_name) return false;
  if (fstatat(folder_fd, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    host_name = std::move(exact);
    have_info = true;
    return true;
  }
  auto entries = folder_entries(folder_fd);
  if (entries == nullptr) return false;
  auto found = std::lower_bound(entries->begin(), entries->end(), dos_name,
                                [](const HostEntry& entry, const std::string& name) { return entry.dos_name < name; });
  if (found == entries->end() || found->dos_name != dos_name) return false;
  host_name = found->host_name;
  return true;
}

}  // namespace

HostFd::~HostFd() {
  if (fd_ >= 0) close(fd_);
}

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int HostFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

std::span<const ToolFile> tool_files() { return kToolFiles; }

bool is_mount_point(int folder_fd, const char* name, int parent_fd) {
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  struct statx entry {};
  if (statx(folder_fd, name, flags, STATX_TYPE, &entry) != 0) return false;
  if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  // A kernel that does not say: another device is another file system.
  struct statx parent {};
  return statx(parent_fd, "", AT_EMPTY_PATH, STATX_TYPE, &parent) == 0 &&
         (parent.stx_dev_major != entry.stx_dev_major || parent.stx_dev_minor != entry.stx_dev_minor);
}

bool visible_entries(int folder_fd, std::vector<HostEntry>& entries) {
  entries.clear();
  int copy = fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  DIR* folder = fdopendir(copy);
  if (folder == nullptr) {
    close(copy);
    return false;
  }
  rewinddir(folder);
  std::string dos_name;
  errno = 0;
  while (dirent* entry = readdir(folder)) {
    std::string_view host_name = entry->d_name;
    if (!dos_name_of_host(host_name, dos_name)) continue;
    entries.push_back({dos_name, std::string(host_name)});
  }
  bool ok = errno == 0;
  closedir(folder);
  // One entry per DOS name: the name spelt as DOS spells it, else the first
  // in byte order.
  std::sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
    return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.host_name < b.host_name;
  });
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (kept > 0 && entries[kept - 1].dos_name == entries[i].dos_name) {
      HostEntry& first = entries[kept - 1];
      first.other_spellings = true;
      if (entries[i].host_name == host_name_of_dos(first.dos_name)) first.host_name = entries[i].host_name;
      continue;
    }
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
  return ok;
}

uint16_t open_drive_root(DosState& state, uint8_t drive, HostFd& root) {
  const DriveEntry& entry = state.drives[drive];
  if (entry.kind == DriveKind::unmapped) return dos_code::kInvalidDrive;
  // An image's file is no folder: what the image drive does not answer
  // itself (platform/dos/detail/dos_image_drive.h) is refused, never walked.
  if (entry.kind == DriveKind::image) return dos_code::kAccessDenied;
  if (fault_always(entry, FaultKind::not_ready)) {
    return record_critical(state, drive, critical_code::kNotReady);
  }
  // The drive's own folder is trusted as configured, links included.
  root = HostFd(open(entry.host_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.valid()) return dos_code::kOk;
  const int error = errno;
  if (error == EACCES || error == EPERM) return dos_code::kAccessDenied;
  if (error == EIO) return record_critical(state, drive, critical_code::kReadFault);
  return record_critical(state, drive, critical_code::kNotReady);
}

uint16_t walk_to(DosState& state, const DosPathParts& parts, HostPlace& place) {
  place = HostPlace{};
  const DriveEntry& drive = state.drives[parts.drive];
  HostFd folder;
  if (uint16_t code = open_drive_root(state, parts.drive, folder); code != dos_code::kOk) return code;
  place.host_path = drive.host_folder;
  if (drive.kind == DriveKind::tools && !parts.folders.empty()) return dos_code::kPathNotFound;

  std::string host_name;
  struct stat info {};
  bool have_info = false;
  for (const auto& name : parts.folders) {
    if (!find_entry(drive, folder.get(), name, host_name, info, have_info)) return dos_code::kPathNotFound;
    HostFd next(openat(folder.get(), host_name.c_str(), kFolderFlags));
    if (!next.valid()) {
      int error = errno;
      if (error == EACCES || error == EPERM) return dos_code::kAccessDenied;
      if (error == EIO) return record_critical(state, parts.drive, critical_code::kReadFault);
      return dos_code::kPathNotFound;  // vanished, a file, or a symbolic link
    }
    if (drive.kind == DriveKind::folder && is_mount_point(next.get(), "", folder.get())) {
      return dos_code::kPathNotFound;
    }
    folder = std::move(next);
    place.host_path += '/';
    place.host_path += host_name;
  }

  if (parts.leaf.empty()) {
    place.exists = fstat(folder.get(), &place.info) == 0;
    place.folder = std::move(folder);
    return dos_code::kOk;
  }
  if (find_entry(drive, folder.get(), parts.leaf, host_name, info, have_info)) {
    if (have_info) {
      place.info = info;
      place.exists = true;
    } else {
      // The tools drive's files may be links the build made; nothing else is followed.
      int flags = drive.kind == DriveKind::tools ? 0 : AT_SYMLINK_NOFOLLOW;
      place.exists = fstatat(folder.get(), host_name.c_str(), &place.info, flags) == 0;
    }
    if (place.exists && drive.kind == DriveKind::folder &&
        is_mount_point(folder.get(), host_name.c_str(), folder.get())) {
      place.info.st_mode = (place.info.st_mode & ~S_IFMT) | S_IFLNK;
    }
  }
  place.leaf = place.exists ? host_name : host_name_of_dos(parts.leaf);
  place.host_path += '/';
  place.host_path += place.leaf;
  place.folder = std::move(folder);
  return dos_code::kOk;
}

uint16_t check_device_folders(DosState& state, const DosPathParts& parts) {
  if (parts.folders.empty()) return dos_code::kOk;
  DosPathParts folders = parts;
  folders.leaf = folders.folders.back();
  folders.folders.pop_back();
  folders.device = DosDevice::none;
  HostPlace place;
  if (uint16_t code = walk_to(state, folders, place); code != dos_code::kOk) return code;
  return place.exists && S_ISDIR(place.info.st_mode) ? dos_code::kOk : dos_code::kPathNotFound;
}

}  // namespace korvanta::detail
