/*
 * Keeps folder listings in a process-wide table under one mutex, found by device and inode and
 * trusted only while the times match as well. folder_entries stamps the folder, tries the table,
 * and otherwise reads the host and stores the result if the folder has been quiet long enough.
 * Callers share the vectors, so a listing dropped from the table lives on until its last holder
 * lets go.
 */
#include "platform/detail/dos_folder_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace korvanta::detail {
namespace {

// FAT keeps modification times in steps of two seconds.
constexpr int64_t kSettledNs = 2'000'000'000;
// Enough for the folders one program works in; the oldest goes first.
constexpr size_t kMaxListings = 32;

int64_t nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;

  bool operator==(const Stamp&) const = default;
};

bool stamp_of(int folder_fd, Stamp& stamp) {
  struct stat info {};
  if (fstat(folder_fd, &info) != 0) return false;
  stamp = {info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
  return true;
}

struct Listing {
  Stamp stamp;
  uint64_t age = 0;
  std::shared_ptr<const std::vector<HostEntry>> entries;
};

struct Cache {
  std::mutex lock;
  std::vector<Listing> listings;
  uint64_t next_age = 0;
};

Cache& cache() {
  static Cache* instance = new Cache;   // never destroyed: lookups may run during exit
  return *instance;
}

std::atomic<unsigned long> reads{0};

// Compares identity only, so an outdated listing is found too and can be replaced. The pointer
// holds only under the lock and until the vector changes.
Listing* find(Cache& all, const Stamp& stamp) {
  for (auto& listing : all.listings) {
    if (listing.stamp.device == stamp.device && listing.stamp.inode == stamp.inode) return &listing;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const std::vector<HostEntry>> folder_entries(int folder_fd) {
  // The clock is read before the folder's times: any change after this
  // moment gives the folder a time at or after it.
  timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  // Taken before the folder is read: a change during the reading then shows as a mismatch at the
  // next lookup.
  Stamp stamp;
  if (!stamp_of(folder_fd, stamp)) return nullptr;
  Cache& all = cache();
  {
    // The lock ends with this block, so a slow folder does not hold up other threads.
    std::lock_guard guard(all.lock);
    if (Listing* listing = find(all, stamp); listing != nullptr) {
      if (listing->stamp == stamp) return listing->entries;
      all.listings.erase(all.listings.begin() + (listing - all.listings.data()));
    }
  }
  auto entries = std::make_shared<std::vector<HostEntry>>();
  ++reads;
  if (!visible_entries(folder_fd, *entries)) return nullptr;
  // With the clock at 10 s the limit is 8 s: a folder changed at 7.9 s is stored, one changed at 8
  // s or later is returned but not kept.
  const int64_t settled_before_ns = nanoseconds(now) - kSettledNs;
  if (stamp.modified_ns >= settled_before_ns || stamp.changed_ns >= settled_before_ns) return entries;

  std::lock_guard guard(all.lock);
  // Searched again because another thread may have stored the same folder while the lock was free.
  if (Listing* listing = find(all, stamp); listing != nullptr) {
    *listing = {stamp, all.next_age++, entries};
    return entries;
  }
  if (all.listings.size() >= kMaxListings) {
    auto oldest = all.listings.begin();
    for (auto it = all.listings.begin(); it != all.listings.end(); ++it) {
      // Age counts from storing; a hit does not renew it.
      if (it->age < oldest->age) oldest = it;
    }
    all.listings.erase(oldest);
  }
  all.listings.push_back({stamp, all.next_age++, entries});
  return entries;
}

void forget_folder_listing(int folder_fd) {
  Stamp stamp;
  if (!stamp_of(folder_fd, stamp)) {
    // Without a stamp the folder cannot be identified, so everything goes. This happens before the
    // lock below, because the called function takes the same non-recursive mutex.
    forget_all_folder_listings();
    return;
  }
  Cache& all = cache();
  std::lock_guard guard(all.lock);
  if (Listing* listing = find(all, stamp); listing != nullptr) {
    all.listings.erase(all.listings.begin() + (listing - all.listings.data()));
  }
}

void forget_all_folder_listings() {
  Cache& all = cache();
  std::lock_guard guard(all.lock);
  all.listings.clear();
}

unsigned long folder_reads() { return reads.load(); }

}  // namespace korvanta::detail
