/*
 * Reads and writes whole host files through raw descriptors. Reading opens first and checks the
 * type on the open descriptor, so the file checked is the file read. Writing fills a part file and
 * renames it as the last step. Failures come back as text in `why`, taken from errno before a
 * later call can change it.
 */
#include "platform/machine/host_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvanta {
namespace {

// A file of /proc or /sys says it is regular, but its size tells nothing
// and some never end.
bool on_kernel_file_system(int descriptor) {
  struct statfs system {};
  if (fstatfs(descriptor, &system) != 0) return false;
  return system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC;
}

// One write may take only some of the bytes, so the rest is offered again until none is left.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

}  // namespace

int open_regular_file(const std::string& path, std::string& why) {
  // O_NONBLOCK: a fifo's open returns at once instead of waiting for a
  // writer; on the regular file that remains it changes nothing.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || on_kernel_file_system(descriptor)) {
    close(descriptor);
    why = "not a regular file";
    // Set after close(), which may change errno itself; a caller that tests for ENOENT must not
    // find a stale value here.
    errno = EINVAL;
    return -1;
  }
  return descriptor;
}

std::optional<std::vector<uint8_t>> read_regular_file(const std::string& path, std::size_t most_bytes,
                                                      std::string& why) {
  const int descriptor = open_regular_file(path, why);
  if (descriptor < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  constexpr size_t kChunkBytes = 64 * 1024;
  for (;;) {
    const size_t done = bytes.size();
    if (done > most_bytes) break;
    // Asks for at most one byte past the limit, which is enough to tell a file that is too large.
    // With a limit of 100000 the chunks are 65536 and 34465 bytes, 100001 in all.
    bytes.resize(done + std::min(kChunkBytes, most_bytes + 1 - done));
    const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) {
      // Drops the space added for this read; otherwise its zeros would count as file content on
      // the next round.
      bytes.resize(done);
      continue;
    }
    if (got < 0) {
      why = std::strerror(errno);
      close(descriptor);
      return std::nullopt;
    }
    bytes.resize(done + static_cast<size_t>(got));
    if (got == 0) break;
  }
  close(descriptor);
  if (bytes.size() > most_bytes) {
    why = "larger than " + std::to_string(most_bytes) + " bytes";
    return std::nullopt;
  }
  return bytes;
}

bool write_new_file(const std::string& path, std::string_view bytes, std::string& why) {
  // The same folder keeps both names on one file system, which rename() needs.
  const std::string part = path + "." + std::to_string(getpid()) + ".part";
  const int descriptor = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  if (descriptor < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool written = write_all(descriptor, bytes);
  int failure = errno;
  // A host may report a failed write only at close, so this must come before the rename. An
  // earlier write error keeps its own errno.
  if (close(descriptor) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written && rename(part.c_str(), path.c_str()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    unlink(part.c_str());
    why = std::strerror(failure);
  }
  return written;
}

}  // namespace korvanta
