#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/detail/dos_faults.h"
#include "platform/dos/detail/dos_folder_cache.h"
#include "platform/dos/detail/dos_handles.h"
#include "platform/dos/detail/dos_host_walk.h"
#include "platform/dos/detail/dos_image_drive.h"
#include "platform/dos/detail/dos_room.h"
#include "platform/dos/detail/dos_temporaries.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_replacements.h"
#include "platform/machine/detail/own_pid.h"

namespace korvanta {
namespace {

using detail::IoDirection;

bool owner_gone(int32_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// The entry of a handle this program opened; null for any other number.
const HandleEntry* entry_of(const DosState& state, uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kFirstFileHandle + kDosHandleCount) return nullptr;
  const HandleEntry& entry = state.handles[handle - kFirstFileHandle];
  if (!entry.in_use || entry.owner_pid != detail::own_pid()) return nullptr;
  return &entry;
}

HandleEntry* entry_of(DosState& state, uint16_t handle) {
  return const_cast<HandleEntry*>(entry_of(static_cast<const DosState&>(state), handle));
}

int free_slot(DosState& state) {
  for (int i = 0; i < kDosHandleCount; ++i) {
    HandleEntry& entry = state.handles[i];
    if (!entry.in_use || owner_gone(entry.owner_pid)) return i;
  }
  return -1;
}

uint16_t take_slot(DosState& state, int slot, const HandleEntry& entry, uint16_t& handle) {
  state.handles[slot] = entry;
  state.handles[slot].in_use = true;
  state.handles[slot].owner_pid = detail::own_pid();
  handle = static_cast<uint16_t>(kFirstFileHandle + slot);
  return dos_code::kOk;
}

// Keeps the fresh descriptor when it is a regular file, or refuses it. Its
// O_NONBLOCK stays set: Linux does not apply it to a regular file's reads
// and writes, and nothing here or in the programs that inherit the handle
// asks for the descriptor's flags.
bool settle_file(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool owner_may_write(const struct stat& info) { return (info.st_mode & S_IWUSR) != 0; }

// Removes what a copy that was never whole left in its folder; the room it
// took comes back when its handle is closed (dos_close).
void drop(PendingReplacement& pending) {
  if (!pending.temporary.empty()) detail::remove_temporary(pending.folder_fd, pending.temporary);
  close(pending.folder_fd);
}

// The replacement pending behind `handle`, when the handle still holds its
// file: one whose handle was closed with dos_close is dropped here, and the
// handle (a later file's now) is left alone.
std::optional<PendingReplacement> take_pending(DosReplacements& replacements, const HandleEntry* entry,
                                               uint16_t handle) {
  std::optional<PendingReplacement> pending = replacements.take(handle);
  if (!pending) return pending;
  struct stat held {};
  const bool holds = entry != nullptr && entry->replacement && entry->host_fd == pending->file_fd &&
                     fstat(entry->host_fd, &held) == 0 && held.st_ino == pending->file_inode;
  if (holds) return pending;
  drop(*pending);
  return std::nullopt;
}

bool file_size(int fd, uint64_t& size) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

// How many of `wanted` bytes at `position` fit into the room the drive has.
uint64_t bytes_that_fit(const DriveEntry& drive, const HandleEntry& entry, uint64_t position, uint64_t size,
                        uint64_t wanted) {
  if (!entry.no_room && !drive.free_bytes_set) return wanted;
  uint64_t room = entry.no_room ? 0 : detail::room_left(drive);
  uint64_t fits = position >= size ? (room > position - size ? room - (position - size) : 0) : size - position + room;
  return std::min(wanted, fits);
}

// What every open and create does first: the path parsed, a free handle
// slot found and the leaf walked to, with the faults injected for this open.
// A device name needs no more: `entry.device` is set then, and the slot is
// taken as it is.
struct FileStart {
  DosPathParts parts;
  int slot = -1;
  HandleEntry entry{};
  detail::HostPlace place;
  bool write_protected = false;  // an injected write protection
};

uint16_t start_file(DosState& state, std::string_view path, DosAccess access, FileStart& start) {
  DosPathParts& parts = start.parts;
  if (uint16_t code = parse_dos_path(state, path, parts); code != dos_code::kOk) return code;
  start.slot = free_slot(state);
  if (start.slot < 0) return dos_code::kTooManyOpenFiles;
  HandleEntry& entry = start.entry;
  entry.access = access;
  entry.drive = parts.drive;
  entry.host_fd = -1;
  if (parts.device != DosDevice::none) {
    entry.device = parts.device;
    return detail::check_device_folders(state, parts);
  }
  DriveEntry& drive = state.drives[parts.drive];
  entry.open_number = ++drive.open_count;
  if (detail::fault_for_open(drive, FaultKind::not_ready, entry.open_number)) {
    return detail::record_critical(state, parts.drive, critical_code::kNotReady);
  }
  detail::HostPlace& place = start.place;
  if (uint16_t code = detail::walk_to(state, parts, place); code != dos_code::kOk) return code;
  if (parts.leaf.empty()) return dos_code::kAccessDenied;  // the root folder
  if (place.exists && !S_ISREG(place.info.st_mode)) return dos_code::kAccessDenied;
  entry.media_error = detail::fault_for_open(drive, FaultKind::media_error, entry.open_number);
  entry.no_room = detail::fault_for_open(drive, FaultKind::disk_full, entry.open_number);
  start.write_protected = detail::fault_for_open(drive, FaultKind::write_protected, entry.open_number);
  return dos_code::kOk;
}

// What DOS checks before it creates or empties a file in the folder.
uint16_t check_create(DosState& state, const FileStart& start) {
  if (state.drives[start.parts.drive].kind == DriveKind::tools) return dos_code::kAccessDenied;
  if (start.place.exists && !owner_may_write(start.place.info)) return dos_code::kAccessDenied;
  struct stat folder_info {};
  if (fstat(start.place.folder.get(), &folder_info) != 0 || !owner_may_write(folder_info)) {
    return dos_code::kAccessDenied;
  }
  if (start.write_protected) {
    return detail::record_critical(state, start.parts.drive, critical_code::kWriteProtected);
  }
  return dos_code::kOk;
}

// The steps both creates take before they touch the host: an image drive's
// own answer, the parsed path with its free handle, a device's handle, the
// create checks. A result means the call is answered with it.
std::optional<uint16_t> begin_create(DosState& state, std::string_view path, FileStart& start, uint16_t& handle) {
  if (const auto* image = detail::image_drive_for(state, path)) {
    return image->open(state, path, DosAccess::read_write, true, handle);
  }
  if (uint16_t code = start_file(state, path, DosAccess::read_write, start); code != dos_code::kOk) return code;
  if (start.entry.device != DosDevice::none) return take_slot(state, start.slot, start.entry, handle);
  if (uint16_t code = check_create(state, start); code != dos_code::kOk) return code;
  return std::nullopt;
}

}  // namespace

uint16_t dos_open(DosState& state, std::string_view path, DosAccess access, uint16_t& handle) {
  if (const auto* image = detail::image_drive_for(state, path)) {
    return image->open(state, path, access, false, handle);
  }
  FileStart start;
  if (uint16_t code = start_file(state, path, access, start); code != dos_code::kOk) return code;
  HandleEntry& entry = start.entry;
  if (entry.device != DosDevice::none) return take_slot(state, start.slot, entry, handle);
  const detail::HostPlace& place = start.place;
  if (!place.exists) return dos_code::kFileNotFound;
  const DriveEntry& drive = state.drives[start.parts.drive];
  if (access != DosAccess::read && (!owner_may_write(place.info) || drive.kind == DriveKind::tools)) {
    return dos_code::kAccessDenied;
  }
  entry.write_protected = access != DosAccess::read && start.write_protected;
  // A file with other names (hard links) is written through none of them:
  // its name gets a copy of its own first, so the others keep what they
  // hold, inside the drive or outside it. Where no copy can be made there,
  // the handle writes nothing, as on a write-protected disk.
  if (access != DosAccess::read && !entry.write_protected && place.info.st_nlink > 1 && !detail::give_own_copy(place)) {
    entry.write_protected = true;
  }
  int mode = entry.write_protected        ? O_RDONLY
             : access == DosAccess::read  ? O_RDONLY
             : access == DosAccess::write ? O_WRONLY
                                          : O_RDWR;
  int fd = openat(place.folder.get(), place.leaf.c_str(), mode | detail::kDosFileFlags);
  if (fd < 0 && errno == EROFS) {
    // DOS opens a file on a write-protected disk; only writing fails.
    entry.write_protected = true;
    fd = openat(place.folder.get(), place.leaf.c_str(), O_RDONLY | detail::kDosFileFlags);
  }
  if (fd < 0) {
    return detail::dos_code_of_errno(state, start.parts.drive, errno, IoDirection::read, dos_code::kFileNotFound);
  }
  if (!settle_file(fd)) {
    close(fd);
    return dos_code::kAccessDenied;
  }
  entry.host_fd = fd;
  return take_slot(state, start.slot, entry, handle);
}

uint16_t dos_create(DosState& state, std::string_view path, bool read_only, uint16_t& handle) {
  FileStart start;
  if (std::optional<uint16_t> answered = begin_create(state, path, start, handle)) return *answered;
  HandleEntry& entry = start.entry;
  const detail::HostPlace& place = start.place;
  const int folder = place.folder.get();
  const uint64_t old_size = place.exists ? static_cast<uint64_t>(place.info.st_size) : 0;
  bool made_new = !place.exists;
  if (place.exists && place.info.st_nlink > 1) {
    // Emptied in place, a file with other names (hard links) would be
    // emptied under all of them: this name is taken away and made anew.
    const auto removed = detail::begin_own_change(folder);
    if (unlinkat(folder, place.leaf.c_str(), 0) != 0) {
      return detail::dos_code_of_errno(state, start.parts.drive, errno, IoDirection::write, dos_code::kAccessDenied);
    }
    detail::end_own_change(folder, removed, {}, place.leaf);
    made_new = true;
  }
  const auto change = detail::begin_own_change(folder);
  int fd = openat(folder, place.leaf.c_str(), O_RDWR | O_CREAT | O_TRUNC | detail::kDosFileFlags, 0666);
  const int error = errno;
  if (fd >= 0 && made_new) detail::end_own_change(folder, change, place.leaf, {});
  if (fd < 0) {
    return detail::dos_code_of_errno(state, start.parts.drive, error, IoDirection::write, dos_code::kPathNotFound);
  }
  if (!settle_file(fd)) {
    close(fd);
    return dos_code::kAccessDenied;
  }
  detail::give_back_room(state.drives[start.parts.drive], old_size);
  if (read_only) {
    struct stat info {};
    if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH});
  }
  entry.host_fd = fd;
  return take_slot(state, start.slot, entry, handle);
}

uint16_t dos_create_replacement(DosState& state, DosReplacements& replacements, std::string_view path,
                                uint16_t& handle) {
  FileStart start;
  if (std::optional<uint16_t> answered = begin_create(state, path, start, handle)) return *answered;
  HandleEntry& entry = start.entry;
  detail::HostPlace& place = start.place;
  // The folder stays with the pending copy past this call.
  detail::HostFd folder = std::move(place.folder);
  detail::remove_stale_temporaries(folder.get(), replacements);
  PendingReplacement pending;
  pending.target = place.leaf;
  pending.replaces = place.exists;
  pending.replaced_bytes = place.exists ? static_cast<uint64_t>(place.info.st_size) : 0;
  const int fd = detail::open_replacement_file(folder.get(), replacements, pending);
  if (fd < 0) {
    return detail::dos_code_of_errno(state, start.parts.drive, errno, IoDirection::write, dos_code::kPathNotFound);
  }
  entry.host_fd = fd;
  entry.replacement = true;
  struct stat written {};
  fstat(fd, &written);
  pending.file_fd = fd;
  pending.file_inode = written.st_ino;
  pending.folder_fd = folder.release();
  take_slot(state, start.slot, entry, handle);
  take_pending(replacements, nullptr, handle);
  replacements.keep(handle, std::move(pending));
  return dos_code::kOk;
}

uint16_t dos_commit_replacement(DosState& state, DosReplacements& replacements, uint16_t handle) {
  HandleEntry* entry = entry_of(state, handle);
  std::optional<PendingReplacement> found = take_pending(replacements, entry, handle);
  if (!found) return dos_close(state, handle);
  PendingReplacement& pending = *found;
  const detail::HostFd folder_owner(pending.folder_fd);
  const uint8_t drive = entry->drive;
  const int fd = entry->host_fd;
  // Whole on the disk before it takes an old file's place, so that a crash
  // leaves the old file or the new one, never an empty one. A new name has
  // nothing to lose, and a sync per file would make COPY of many small files
  // tens of times slower.
  int error = 0;
  if (pending.replaces && fsync(fd) != 0) error = errno;
  if (error == EINVAL || error == EROFS) error = 0;  // a file system without a sync
  const int folder = folder_owner.get();
  const bool unnamed = pending.temporary.empty();
  if (error == 0 && unnamed) {
    const auto change = detail::begin_own_change(folder);
    if (detail::link_unnamed(fd, folder, pending.target)) {
      detail::end_own_change(folder, change, pending.target, {});
    } else {
      error = errno;
    }
  }
  struct stat written {};
  if (error != 0) fstat(fd, &written);
  *entry = HandleEntry{};
  entry->host_fd = -1;
  if (close(fd) != 0 && error == 0 && errno == EIO) error = EIO;
  if (error == 0 && !unnamed) {
    const auto change = detail::begin_own_change(folder);
    if (renameat(folder, pending.temporary.c_str(), folder, pending.target.c_str()) == 0) {
      detail::end_own_change(folder, change, pending.target, pending.temporary);
    } else {
      error = errno;
      fstatat(folder, pending.temporary.c_str(), &written, AT_SYMLINK_NOFOLLOW);
    }
  }
  if (error != 0) {
    detail::give_back_room(state.drives[drive], static_cast<uint64_t>(written.st_size));
    if (!unnamed) detail::remove_temporary(folder, pending.temporary);
    return detail::dos_code_of_errno(state, drive, error, IoDirection::write, dos_code::kAccessDenied);
  }
  detail::give_back_room(state.drives[drive], pending.replaced_bytes);
  return dos_code::kOk;
}

uint16_t dos_read(DosState& state, uint16_t handle, std::span<uint8_t> buffer, uint32_t& count) {
  count = 0;
  HandleEntry* entry = entry_of(state, handle);
  if (entry == nullptr) return dos_code::kInvalidHandle;
  if (entry->access == DosAccess::write) return dos_code::kAccessDenied;
  // No printer and no serial line is attached: reading one is not ready either.
  if (entry->device == DosDevice::aux || entry->device == DosDevice::printer) {
    return detail::record_critical(state, entry->drive, critical_code::kNotReady);
  }
  if (entry->device != DosDevice::none) return dos_code::kOk;
  if (entry->media_error) return detail::record_critical(state, entry->drive, critical_code::kReadFault);
  while (count < buffer.size()) {
    ssize_t got = read(entry->host_fd, buffer.data() + count, buffer.size() - count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      return detail::dos_code_of_errno(state, entry->drive, errno, IoDirection::read, dos_code::kAccessDenied);
    }
    if (got == 0) break;
    count += static_cast<uint32_t>(got);
  }
  return dos_code::kOk;
}

uint16_t dos_write(DosState& state, uint16_t handle, std::span<const uint8_t> data, uint32_t& count) {
  count = 0;
  HandleEntry* entry = entry_of(state, handle);
  if (entry == nullptr) return dos_code::kInvalidHandle;
  if (entry->access == DosAccess::read) return dos_code::kAccessDenied;
  if (entry->device == DosDevice::nul || entry->device == DosDevice::console) {
    count = static_cast<uint32_t>(data.size());
    return dos_code::kOk;
  }
  // No printer and no serial line is attached to the machine.
  if (entry->device != DosDevice::none) {
    return detail::record_critical(state, entry->drive, critical_code::kNotReady);
  }
  if (entry->write_protected) {
    return detail::record_critical(state, entry->drive, critical_code::kWriteProtected);
  }
  if (entry->media_error) return detail::record_critical(state, entry->drive, critical_code::kWriteFault);

  DriveEntry& drive = state.drives[entry->drive];
  off_t here = lseek(entry->host_fd, 0, SEEK_CUR);
  uint64_t size = 0;
  if (here < 0 || !file_size(entry->host_fd, size)) {
    return detail::dos_code_of_errno(state, entry->drive, errno, IoDirection::write, dos_code::kAccessDenied);
  }
  auto position = static_cast<uint64_t>(here);
  if (data.empty()) {
    // DOS cuts (or stretches) the file to the position on a write of nothing.
    if (position > size && bytes_that_fit(drive, *entry, size, size, position - size) < position - size) {
      return dos_code::kOk;
    }
    if (ftruncate(entry->host_fd, here) != 0) {
      return detail::dos_code_of_errno(state, entry->drive, errno, IoDirection::write, dos_code::kAccessDenied);
    }
    if (position < size)
      detail::give_back_room(drive, size - position);
    else
      detail::take_room(drive, position - size);
    return dos_code::kOk;
  }

  uint64_t wanted = bytes_that_fit(drive, *entry, position, size, data.size());
  uint64_t stored = 0;
  while (stored < wanted) {
    ssize_t put = write(entry->host_fd, data.data() + stored, wanted - stored);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == ENOSPC || errno == EDQUOT)) break;  // a full disk: a short count
    if (put < 0) {
      if (stored > 0) break;
      return detail::dos_code_of_errno(state, entry->drive, errno, IoDirection::write, dos_code::kAccessDenied);
    }
    stored += static_cast<uint64_t>(put);
  }
  if (position + stored > size) detail::take_room(drive, position + stored - size);
  count = static_cast<uint32_t>(stored);
  return dos_code::kOk;
}

uint16_t dos_seek(DosState& state, uint16_t handle, uint32_t offset, SeekOrigin origin, uint32_t& position) {
  position = 0;
  HandleEntry* entry = entry_of(state, handle);
  if (entry == nullptr) return dos_code::kInvalidHandle;
  if (origin != SeekOrigin::start && origin != SeekOrigin::current && origin != SeekOrigin::end) {
    return dos_code::kInvalidFunction;
  }
  if (entry->device != DosDevice::none) return dos_code::kOk;
  uint64_t base = 0;
  if (origin == SeekOrigin::current) {
    off_t here = lseek(entry->host_fd, 0, SEEK_CUR);
    if (here < 0) return dos_code::kInvalidHandle;
    base = static_cast<uint64_t>(here);
  } else if (origin == SeekOrigin::end && !file_size(entry->host_fd, base)) {
    return dos_code::kInvalidHandle;
  }
  auto target = static_cast<uint32_t>(base + offset);
  if (lseek(entry->host_fd, static_cast<off_t>(target), SEEK_SET) < 0) return dos_code::kInvalidHandle;
  position = target;
  return dos_code::kOk;
}

uint16_t dos_file_length(DosState& state, uint16_t handle, uint32_t& length_bytes) {
  length_bytes = 0;
  HandleEntry* entry = entry_of(state, handle);
  if (entry == nullptr) return dos_code::kInvalidHandle;
  if (entry->device != DosDevice::none) return dos_code::kOk;
  uint64_t size = 0;
  if (!file_size(entry->host_fd, size)) return dos_code::kInvalidHandle;
  length_bytes = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
  return dos_code::kOk;
}

uint16_t dos_abandon_replacement(DosState& state, DosReplacements& replacements, uint16_t handle) {
  if (std::optional<PendingReplacement> pending = take_pending(replacements, entry_of(state, handle), handle)) {
    drop(*pending);
  }
  return dos_close(state, handle);
}

void dos_abandon_all_replacements(DosState& state, DosReplacements& replacements) {
  for (uint16_t handle : replacements.handles()) {
    if (std::optional<PendingReplacement> pending = take_pending(replacements, entry_of(state, handle), handle)) {
      drop(*pending);
      dos_close(state, handle);
    }
  }
}

uint16_t dos_close(DosState& state, uint16_t handle) {
  HandleEntry* entry = entry_of(state, handle);
  if (entry == nullptr) return dos_code::kInvalidHandle;
  int fd = entry->host_fd;
  uint8_t drive = entry->drive;
  // A replacement closed here was never whole: what it took of the drive
  // comes back (its copy goes with the descriptor or with its list).
  if (entry->replacement) {
    struct stat written {};
    if (fstat(fd, &written) == 0) detail::give_back_room(state.drives[drive], static_cast<uint64_t>(written.st_size));
  }
  *entry = HandleEntry{};
  entry->host_fd = -1;
  if (fd >= 0 && close(fd) != 0 && errno == EIO) {
    return detail::record_critical(state, drive, critical_code::kWriteFault);
  }
  return dos_code::kOk;
}

DosDevice dos_handle_device(const DosState& state, uint16_t handle) {
  const HandleEntry* entry = entry_of(state, handle);
  return entry == nullptr ? DosDevice::none : entry->device;
}

uint16_t detail::adopt_handle(DosState& state, const HandleEntry& entry, uint16_t& handle) {
  const int slot = free_slot(state);
  if (slot < 0) return dos_code::kTooManyOpenFiles;
  return take_slot(state, slot, entry, handle);
}

void forget_handles_of(DosState& state, int32_t pid) {
  for (auto& entry : state.handles) {
    if (entry.in_use && entry.owner_pid == pid) {
      entry = HandleEntry{};
      entry.host_fd = -1;
    }
  }
}

}  // namespace korvanta
