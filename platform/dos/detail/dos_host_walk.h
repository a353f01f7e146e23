// Finds where a DOS path leads inside its drive's host folder, one name at a
// time through open folder descriptors, so no symbolic link is followed and
// nothing a name says can reach outside the drive. Internal to the DOS files
// and folders.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_state.h"

namespace korvanta::detail {

// How DOS files are opened on the host: no link followed, and O_NONBLOCK
// keeps a fifo swapped in behind our back from blocking the open. No
// O_CLOEXEC: the descriptors of DOS files are inherited across exec.
inline constexpr int kDosFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// A host descriptor for the length of one DOS call, closed at its end.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  ~HostFd();
  HostFd(HostFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // The descriptor for the caller to own and close.
  int release();

 private:
  int fd_ = -1;
};

struct HostPlace {
  HostFd folder;          // the folder that holds the leaf; the root itself for a root path
  std::string leaf;       // the host name of the existing leaf, else its DOS name; empty for a root
  std::string host_path;  // where the leaf (or the root) lies on the host
  bool exists = false;
  // The leaf's own status, when it exists: a link is not followed, and a
  // mount point is given as a link, since both lead outside the drive.
  struct stat info {};
};

// Walks the folders of `parts` from the drive's root. Returns 0 with the leaf
// found or not, 3 when a folder is missing, is no folder, is a symbolic link
// or has another file system (or another mount of one) mounted on it, 5
// when the host refuses to open one, or DOS code 83 with the critical error
// remembered (a missing drive folder is not ready).
uint16_t walk_to(DosState& state, const DosPathParts& parts, HostPlace& place);

// A device name stands for its device in every folder that exists, so the
// folders before it are walked ("IF EXIST DIR\NUL" finds DIR that way); a
// name with no folder before it touches no disk. Same codes as walk_to.
uint16_t check_device_folders(DosState& state, const DosPathParts& parts);

// The root of a drive, open: the folder the drive's path names now, links
// in that path followed. Same codes as walk_to.
uint16_t open_drive_root(DosState& state, uint8_t drive, HostFd& root);

// True when another file system, or another mount of one, is mounted on
// the entry `name` of the open folder `folder_fd` (on that folder itself for
// an empty name, `parent_fd` then being the folder it was opened from):
// below a drive's root such an entry leads outside the drive.
bool is_mount_point(int folder_fd, const char* name, int parent_fd);

struct HostEntry {
  std::string dos_name;
  std::string host_name;
  bool other_spellings = false;  // more host names differ from host_name only in case
};

// The entries of an open folder that DOS can see, one per DOS name (of two
// host names that differ only in case, the upper-case one, else the first in
// byte order), sorted by DOS name. False when the folder cannot be read.
bool visible_entries(int folder_fd, std::vector<HostEntry>& entries);

// The files of the tools drive: the DOS name and the file in its folder.
struct ToolFile {
  std::string_view dos_name;
  std::string_view host_name;
};
std::span<const ToolFile> tool_files();

}  // namespace korvanta::detail
