// The copies a program writes beside their targets (dos_create_replacement
// in platform/dos/dos_files.h) until each is put in its target's place or given
// up. They belong to the program, never to the shared machine: the host
// names, the folder descriptors and the count behind the temporary names
// are this process's own. The program's process context owns the list and
// gives up whatever is still pending when it ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvanta {

struct PendingReplacement {
  int folder_fd = -1;     // the target's folder, owned while pending
  int file_fd = -1;       // the copy's descriptor, as the handle holds it
  ino_t file_inode = 0;   // tells that descriptor from a later one of the same number
  std::string temporary;  // the host name written; empty for an unnamed file
  std::string target;     // the host name it replaces (or takes)
  bool replaces = false;  // the target exists
  uint64_t replaced_bytes = 0;
};

class DosReplacements {
 public:
  DosReplacements() = default;
  // Closes the folders of what is still pending; the files themselves are
  // given up by the process context first (dos_abandon_replacement).
  ~DosReplacements();
  DosReplacements(const DosReplacements&) = delete;
  DosReplacements& operator=(const DosReplacements&) = delete;

  // Keeps `pending` as the replacement behind DOS handle `handle`, where
  // none is pending (one whose handle was closed meanwhile is taken out and
  // given up first).
  void keep(uint16_t handle, PendingReplacement pending);
  // Takes the replacement behind `handle` out of the list; the caller owns
  // its folder descriptor then. Empty when none is pending there.
  std::optional<PendingReplacement> take(uint16_t handle);
  // The handles with a replacement pending, in ascending order.
  std::vector<uint16_t> handles() const;

  // True the first time this program names the folder (by device and
  // inode): what killed copies left there is cleaned once per program.
  bool first_look_at(dev_t device, ino_t inode) { return folders_seen_.emplace(device, inode).second; }
  // The number of this program's next temporary name.
  uint32_t next_temporary_number() { return ++temporaries_made_; }

 private:
  std::map<uint16_t, PendingReplacement> pending_;
  std::set<std::pair<dev_t, ino_t>> folders_seen_;
  uint32_t temporaries_made_ = 0;
};

}  // namespace korvanta
