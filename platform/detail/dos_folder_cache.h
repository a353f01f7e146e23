// The listings of host folders that this process has read, so that a name
// DOS spells in another case than the host is found without reading the
// whole folder again for each lookup. Internal to the DOS files and folders.
//
// A listing is used again only while the folder is the same folder (device
// and inode) with the same modification and change times, and only when the
// folder had not changed for two seconds before the listing was read: a
// change within the clock step of the file system (two seconds on FAT) could
// leave the times as they were. The process's own changes drop the listing
// at once. A stale listing could at worst miss a name: every name it gives
// is still opened through the walked folder's descriptor without following
// links.
#pragma once

#include <memory>
#include <vector>

#include "platform/detail/dos_host_walk.h"

namespace korvanta::detail {

// The entries of an open folder that DOS can see, as visible_entries gives
// them (sorted by DOS name), from the cache when they may be used again. Null
// when the folder cannot be read (errno tells why).
std::shared_ptr<const std::vector<HostEntry>> folder_entries(int folder_fd);

// Forgets the listing of a folder after this process created, renamed or
// removed something in it.
void forget_folder_listing(int folder_fd);

// Forgets every listing (for tests).
void forget_all_folder_listings();

// How many times a folder was read from the host since the process started
// (for tests).
unsigned long folder_reads();

}  // namespace korvanta::detail
