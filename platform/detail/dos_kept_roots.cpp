#include "platform/detail/dos_kept_roots.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/detail/own_pid.h"

namespace korvanta::detail {
namespace {

// Two drives, a machine or two in one thread: a few folders are plenty; the
// oldest goes first.
constexpr size_t kKeptRoots = 8;

struct KeptRoot {
  std::string host_folder;
  std::shared_ptr<SharedFd> fd;
  struct stat info {};   // the open folder's status when it was opened
};

// What decides whether the path still leads to the kept folder as an open
// would find it: the same folder (device and inode; a kept descriptor keeps
// its inode number from being given to another), and the same owner and
// permission bits, which decided whether that open was allowed.
bool same_folder(const struct stat& kept, const struct stat& now) {
  return kept.st_dev == now.st_dev && kept.st_ino == now.st_ino && kept.st_mode == now.st_mode &&
         kept.st_uid == now.st_uid && kept.st_gid == now.st_gid;
}

// Per thread: a borrowed descriptor is never closed under a call of
// another thread, and no lock is taken. The table notes the process that
// filled it; after a fork the child drops its parent's entries without
// closing them.
struct KeptRoots {
  int32_t pid = 0;
  std::vector<KeptRoot> roots;

  void forget_parents() {
    const int32_t pid_now = own_pid();
    if (pid == pid_now) return;
    for (KeptRoot& root : roots) root.fd->disown();
    roots.clear();
    pid = pid_now;
  }
};

thread_local KeptRoots kept_roots;

// In a child made by fork, the forking thread's kept folders are disowned at
// once: a child that ends with exit() without a DOS call would otherwise
// close their numbers, which it may have given to files of its own, before
// its buffered output is written.
void disown_in_child() {
  for (KeptRoot& root : kept_roots.roots) root.fd->disown();
}

}  // namespace

SharedFd::~SharedFd() {
  if (owned_ && fd_ >= 0) close(fd_);
}

int kept_root(const char* host_folder, std::shared_ptr<SharedFd>& root) {
  static const bool fork_handled = pthread_atfork(nullptr, nullptr, disown_in_child) == 0;
  (void)fork_handled;
  KeptRoots& kept = kept_roots;
  kept.forget_parents();
  auto found = std::find_if(kept.roots.begin(), kept.roots.end(),
                            [&](const KeptRoot& entry) { return entry.host_folder == host_folder; });
  if (found != kept.roots.end()) {
    struct stat now {};
    if (stat(host_folder, &now) == 0 && same_folder(found->info, now)) {
      root = found->fd;
      return 0;
    }
    // Another folder under the path, or none: opened again, as the first time.
    kept.roots.erase(found);
  }
  const int fd = open(host_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  KeptRoot entry;
  entry.host_folder = host_folder;
  entry.fd = std::make_shared<SharedFd>(fd);
  if (fstat(fd, &entry.info) != 0) {
    // Used for this call as an open would be, and not kept.
    root = entry.fd;
    return 0;
  }
  if (kept.roots.size() >= kKeptRoots) kept.roots.erase(kept.roots.begin());
  root = entry.fd;
  kept.roots.push_back(std::move(entry));
  return 0;
}

}  // namespace korvanta::detail
