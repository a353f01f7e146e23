#include "platform/dos/detail/dos_folder_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/dos/dos_path.h"

namespace korvanta::detail {
namespace {

// FAT keeps modification times in steps of two seconds.
constexpr int64_t kSettledNs = 2'000'000'000;
// Enough for the folders one program works in; the oldest goes first.
constexpr size_t kMaxListings = 32;

int64_t nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

// The coarse clock is the one the kernel stamps files with: a change after
// this moment gives the folder a time at or after it.
int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return nanoseconds(now);
}

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;

  bool operator==(const Stamp&) const = default;
  bool same_folder(const Stamp& other) const { return device == other.device && inode == other.inode; }
};

bool stamp_of(int folder_fd, Stamp& stamp) {
  struct stat info {};
  if (fstat(folder_fd, &info) != 0) return false;
  stamp = {info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
  return true;
}

enum class Trust : uint8_t {
  settled,   // read when the folder had been still for two seconds
  working,   // read in a folder that had just changed: a base for own changes only
  followed,  // a working or settled listing that own changes were written into
};

struct Listing {
  Stamp stamp;
  Trust trust = Trust::working;
  int64_t read_ns = 0;  // when it was last read from the host
  uint64_t age = 0;
  // Shared with the lookups that use it; changed in place only when no one
  // else holds it.
  std::shared_ptr<std::vector<HostEntry>> entries;
};

struct Cache {
  std::mutex lock;
  std::vector<Listing> listings;
  uint64_t next_age = 0;
};

Cache& cache() {
  static Cache* instance = new Cache;  // never destroyed: lookups may run during exit
  return *instance;
}

std::atomic<unsigned long> reads{0};

std::vector<Listing>::iterator find(Cache& all, const Stamp& stamp) {
  return std::find_if(all.listings.begin(), all.listings.end(),
                      [&stamp](const Listing& listing) { return listing.stamp.same_folder(stamp); });
}

bool usable(const Listing& listing, const Stamp& stamp, int64_t now) {
  if (listing.stamp != stamp) return false;
  switch (listing.trust) {
    case Trust::settled:
      return true;
    case Trust::followed:
      return now - listing.read_ns < kSettledNs;
    case Trust::working:
      return false;
  }
  return false;
}

void keep(Cache& all, Listing listing) {
  listing.age = all.next_age++;
  if (auto found = find(all, listing.stamp); found != all.listings.end()) {
    *found = std::move(listing);
    return;
  }
  if (all.listings.size() >= kMaxListings) {
    all.listings.erase(std::min_element(all.listings.begin(), all.listings.end(),
                                        [](const Listing& a, const Listing& b) { return a.age < b.age; }));
  }
  all.listings.push_back(std::move(listing));
}

bool less_by_dos_name(const HostEntry& entry, std::string_view dos_name) { return entry.dos_name < dos_name; }

// Writes one own change into the entries; false when the listing cannot
// tell the result (a removed name may have uncovered another spelling).
bool follow(std::vector<HostEntry>& entries, std::string_view added, std::string_view removed) {
  std::string dos_name;
  if (!removed.empty() && dos_name_of_host(removed, dos_name)) {
    auto found = std::lower_bound(entries.begin(), entries.end(), dos_name, less_by_dos_name);
    if (found != entries.end() && found->dos_name == dos_name) {
      if (found->other_spellings) return false;  // which one is seen now is not known
      if (found->host_name == removed) entries.erase(found);
    }
  }
  if (!added.empty() && dos_name_of_host(added, dos_name)) {
    auto found = std::lower_bound(entries.begin(), entries.end(), dos_name, less_by_dos_name);
    if (found == entries.end() || found->dos_name != dos_name) {
      entries.insert(found, {dos_name, std::string(added)});
    } else if (found->host_name != added) {
      // The same preference as a listing: DOS's own spelling, then byte order.
      found->other_spellings = true;
      const std::string exact = host_name_of_dos(dos_name);
      if (found->host_name != exact && (added == exact || added < found->host_name)) {
        found->host_name = added;
      }
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<const std::vector<HostEntry>> folder_entries(int folder_fd) {
  const int64_t now = now_ns();
  Stamp stamp;
  if (!stamp_of(folder_fd, stamp)) return nullptr;
  Cache& all = cache();
  {
    std::lock_guard guard(all.lock);
    if (auto found = find(all, stamp); found != all.listings.end() && usable(*found, stamp, now)) {
      return found->entries;
    }
  }
  auto entries = std::make_shared<std::vector<HostEntry>>();
  ++reads;
  if (!visible_entries(folder_fd, *entries)) return nullptr;
  const int64_t settled_before_ns = now - kSettledNs;
  // A change after the reading gives both times the present: either one
  // from before the last clock step tells it apart.
  const bool settled = stamp.modified_ns < settled_before_ns || stamp.changed_ns < settled_before_ns;
  std::lock_guard guard(all.lock);
  keep(all, {stamp, settled ? Trust::settled : Trust::working, now, 0, entries});
  return entries;
}

OwnChange begin_own_change(int folder_fd) {
  Stamp stamp;
  if (!stamp_of(folder_fd, stamp)) return {};
  Cache& all = cache();
  std::lock_guard guard(all.lock);
  auto found = find(all, stamp);
  if (found == all.listings.end()) return {};
  return {found->stamp == stamp && (found->trust != Trust::followed || usable(*found, stamp, now_ns()))};
}

void end_own_change(int folder_fd, const OwnChange& change, std::string_view added, std::string_view removed) {
  if (added.empty() && removed.empty()) return;  // the change failed: nothing happened
  Stamp stamp;
  if (!change.listing_current || !stamp_of(folder_fd, stamp)) {
    forget_folder_listing(folder_fd);
    return;
  }
  Cache& all = cache();
  std::lock_guard guard(all.lock);
  auto found = find(all, stamp);
  if (found == all.listings.end()) return;
  if (found->entries.use_count() > 1) {
    found->entries = std::make_shared<std::vector<HostEntry>>(*found->entries);
  }
  if (!follow(*found->entries, added, removed)) {
    all.listings.erase(found);
    return;
  }
  found->stamp = stamp;
  found->trust = Trust::followed;
}

void forget_folder_listing(int folder_fd) {
  Stamp stamp;
  if (!stamp_of(folder_fd, stamp)) {
    forget_all_folder_listings();
    return;
  }
  Cache& all = cache();
  std::lock_guard guard(all.lock);
  if (auto found = find(all, stamp); found != all.listings.end()) all.listings.erase(found);
}

void forget_all_folder_listings() {
  Cache& all = cache();
  std::lock_guard guard(all.lock);
  all.listings.clear();
}

unsigned long folder_reads() { return reads.load(); }

}  // namespace korvanta::detail
