/*
 * Holds a program's unfinished replacements by DOS handle. A folder descriptor belongs to the list
 * from keep until take passes it on or the destructor closes it.
 */
#include "platform/dos/dos_replacements.h"

#include <unistd.h>

namespace korvanta {

DosReplacements::~DosReplacements() {
  for (auto& [handle, pending] : pending_) {
    if (pending.folder_fd >= 0) close(pending.folder_fd);
  }
}

// Assigning over a pending entry would lose its folder descriptor unclosed, so `handle` must be
// free.
void DosReplacements::keep(uint16_t handle, PendingReplacement pending) { pending_[handle] = std::move(pending); }

std::optional<PendingReplacement> DosReplacements::take(uint16_t handle) {
  auto found = pending_.find(handle);
  if (found == pending_.end()) return std::nullopt;
  PendingReplacement pending = std::move(found->second);
  pending_.erase(found);
  return pending;
}

std::vector<uint16_t> DosReplacements::handles() const {
  std::vector<uint16_t> numbers;
  for (const auto& [handle, pending] : pending_) numbers.push_back(handle);
  return numbers;
}

}  // namespace korvanta
