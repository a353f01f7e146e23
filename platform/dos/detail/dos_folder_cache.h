// The listings of host folders that this process has read, so that a name
// DOS spells in another case than the host is found without reading the
// whole folder again for each lookup. Internal to the DOS files and folders.
//
// A listing is kept with the folder's identity (device and inode) and its
// modification and change times, and used again only while they are the
// same:
// - a listing read when the folder had not changed for two seconds (by its
//   modification or its change time) is used
//   for as long as the folder stays unchanged (a change within the clock step
//   of a file system, two seconds on FAT, could leave the times as they were,
//   so a fresher folder is read again at each lookup);
// - the process's own changes (a file or folder made or removed through DOS)
//   are written into the listing, which takes the folder's new times; such a
//   listing is read from the host again two seconds after its last reading,
//   so a change another process made in the same clock step is seen then.
// A stale listing could at worst miss a name: every name it gives is still
// opened through the walked folder's descriptor without following links.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/dos/detail/dos_host_walk.h"

namespace korvanta::detail {

// The entries of an open folder that DOS can see, as visible_entries gives
// them (sorted by DOS name), from the cache when they may be used again. Null
// when the folder cannot be read (errno tells why).
std::shared_ptr<const std::vector<HostEntry>> folder_entries(int folder_fd);

// Taken just before this process changes a folder: whether its listing was
// up to date then.
struct OwnChange {
  bool listing_current = false;
};
OwnChange begin_own_change(int folder_fd);

// After a change that succeeded: `added` and `removed` are the host names it
// made and took away (empty for none). When the listing was current before
// and the change is one it can follow, it is brought up to date; otherwise it
// is dropped. A failed change changes nothing and needs no call.
void end_own_change(int folder_fd, const OwnChange& change, std::string_view added, std::string_view removed);

// Drops the listing of a folder (after a change it cannot follow).
void forget_folder_listing(int folder_fd);

// Drops every listing (for tests).
void forget_all_folder_listings();

// How many times a folder was read from the host since the process started
// (for tests).
unsigned long folder_reads();

}  // namespace korvanta::detail
