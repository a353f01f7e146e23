#include "platform/dos/detail/dos_temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/detail/dos_folder_cache.h"
#include "platform/machine/detail/own_pid.h"

namespace korvanta::detail {
namespace {

// ".korvanta-copy.PID.N": a leading dot makes no DOS name, so DIR and every
// DOS call pass it by and it never clashes with an 8.3 name.
constexpr std::string_view kTemporaryPrefix = ".korvanta-copy.";
// Names taken by another list of this process (a second program's) are
// skipped; this many tries make a clash that lasts a fault.
constexpr int kTemporaryNameTries = 64;

std::string temporary_name(DosReplacements& replacements) {
  return std::string(kTemporaryPrefix) + std::to_string(own_pid()) + "." +
         std::to_string(replacements.next_temporary_number());
}

// A temporary whose owner is gone: no process holds its lock (an owner
// holds it from the moment the name appears until the copy is put in place
// or given up). A process id would not tell: one in another PID namespace
// is "no such process" here while it runs. The name must still be the file
// the lock was taken on.
bool temporary_is_stale(int folder_fd, const char* name) {
  const int fd = openat(folder_fd, name, O_RDONLY | O_CLOEXEC | kDosFileFlags);
  if (fd < 0) return false;
  struct stat locked {};
  struct stat named {};
  const bool stale = fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == locked.st_dev &&
                     named.st_ino == locked.st_ino;
  close(fd);
  return stale;
}

// Makes a temporary under the first name `next_name` gives that is free,
// locked before the name appears: an unnamed file, locked and linked in
// under it, so that no sweep finds the name unlocked; where it cannot be
// linked, a file made under the name and locked at once. `name` is the one
// taken. -1 with errno on a failure.
template <typename NextName>
int open_locked_temporary(int folder_fd, mode_t mode, NextName next_name, std::string& name) {
  int unnamed = openat(folder_fd, ".", O_TMPFILE | O_RDWR | O_NOCTTY, mode);
  if (unnamed >= 0) flock(unnamed, LOCK_EX);
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < kTemporaryNameTries; ++tries) {
    name = next_name();
    const auto made = begin_own_change(folder_fd);
    if (unnamed >= 0 && link_unnamed(unnamed, folder_fd, name)) {
      fd = std::exchange(unnamed, -1);
    } else if (unnamed < 0 || errno != EEXIST) {
      if (unnamed >= 0) close(std::exchange(unnamed, -1));  // no way to link it in
      fd = openat(folder_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | kDosFileFlags, mode);
      if (fd >= 0) flock(fd, LOCK_EX);
    }
    if (fd >= 0) end_own_change(folder_fd, made, name, {});
    if (fd < 0 && errno != EEXIST) break;
  }
  const int error = errno;
  if (unnamed >= 0) close(unnamed);
  errno = error;
  return fd;
}

bool copy_bytes(int from, int to) {
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t put = 0; put < got;) {
      const ssize_t now = write(to, buffer.data() + put, static_cast<size_t>(got - put));
      if (now < 0 && errno == EINTR) continue;
      if (now < 0) return false;
      put += now;
    }
  }
}

}  // namespace

int open_replacement_file(int folder, DosReplacements& replacements, PendingReplacement& pending) {
  if (!pending.replaces) {
    const int unnamed = openat(folder, ".", O_TMPFILE | O_RDWR | O_NOCTTY, 0666);
    if (unnamed >= 0) return unnamed;
  }
  return open_locked_temporary(
      folder, 0666, [&] { return temporary_name(replacements); }, pending.temporary);
}

bool link_unnamed(int fd, int folder_fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), folder_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         (errno == ENOENT && linkat(fd, "", folder_fd, name.c_str(), AT_EMPTY_PATH) == 0);
}

void remove_temporary(int folder_fd, const std::string& name) {
  const auto change = begin_own_change(folder_fd);
  if (unlinkat(folder_fd, name.c_str(), 0) == 0) end_own_change(folder_fd, change, {}, name);
}

void remove_stale_temporaries(int folder_fd, DosReplacements& replacements) {
  struct stat folder_info {};
  if (fstat(folder_fd, &folder_info) != 0) return;
  if (!replacements.first_look_at(folder_info.st_dev, folder_info.st_ino)) return;
  const int copy = fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  DIR* folder = fdopendir(copy);
  if (folder == nullptr) {
    close(copy);
    return;
  }
  // The copy shares its position with the walk's descriptor, which has read the folder.
  rewinddir(folder);
  std::vector<std::string> stale;
  while (dirent* entry = readdir(folder)) {
    if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix) && temporary_is_stale(folder_fd, entry->d_name)) {
      stale.emplace_back(entry->d_name);
    }
  }
  closedir(folder);
  for (const auto& name : stale) remove_temporary(folder_fd, name);
}

bool give_own_copy(const HostPlace& place) {
  static std::atomic<uint32_t> copies_made{0};
  const int folder = place.folder.get();
  struct stat folder_info {};
  if (fstat(folder, &folder_info) != 0 || (folder_info.st_mode & S_IWUSR) == 0) return false;
  HostFd source(openat(folder, place.leaf.c_str(), O_RDONLY | O_CLOEXEC | kDosFileFlags));
  struct stat info {};
  if (!source.valid() || fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_dev != place.info.st_dev || info.st_ino != place.info.st_ino) {
    return false;
  }
  std::string temporary;
  const int fd = open_locked_temporary(
      folder, 0600,
      [] {
        return std::string(kTemporaryPrefix) + std::to_string(own_pid()) + ".link." + std::to_string(++copies_made);
      },
      temporary);
  if (fd < 0) return false;
  const HostFd copy(fd);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  bool whole = copy_bytes(source.get(), fd) && fchmod(fd, info.st_mode & 0777) == 0 && futimens(fd, times) == 0;
  // Whole on the disk before it takes the file's place, as a replacement is.
  whole = whole && (fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
  const auto change = begin_own_change(folder);
  if (whole && renameat(folder, temporary.c_str(), folder, place.leaf.c_str()) == 0) {
    end_own_change(folder, change, place.leaf, temporary);
    return true;
  }
  remove_temporary(folder, temporary);
  return false;
}

}  // namespace korvanta::detail
