// The drives' root folders kept open between DOS calls, so that a call that
// walks a path asks the host for the folder's status instead of opening and
// closing it each time. Internal to the walk (dos_host_walk).
#pragma once

#include <memory>

namespace korvanta::detail {

// A descriptor that several holders borrow; closed with its last holder.
class SharedFd {
 public:
  explicit SharedFd(int fd) : fd_(fd) {}
  ~SharedFd();
  SharedFd(const SharedFd&) = delete;
  SharedFd& operator=(const SharedFd&) = delete;

  int get() const { return fd_; }
  // Leaves the descriptor open at the end: a child made by fork has the
  // number of its parent's copy, and cannot tell whether it still is one.
  void disown() { owned_ = false; }

 private:
  int fd_;
  bool owned_ = true;
};

// The folder `host_folder` names now, open (O_RDONLY | O_DIRECTORY |
// O_CLOEXEC, links in the path followed): the one kept from an earlier call
// when the path still leads to that same folder with the same owner and
// permission bits, else a fresh one that is kept from then on. Returns 0, or
// the errno of the open that failed (nothing is kept then). Each thread keeps
// its own, and a child made by fork starts without any.
int kept_root(const char* host_folder, std::shared_ptr<SharedFd>& root);

}  // namespace korvanta::detail
