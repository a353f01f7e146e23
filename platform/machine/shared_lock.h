// A short lock that lives in the shared mapping and survives its holder:
// the lock word holds the thread id of the thread that holds it, so a
// thread that finds it held for long asks the kernel whether that thread
// still exists and, when it does not (its process was killed), takes the
// lock over. Guards only short sections that never sleep inside.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvanta {

struct SharedLock {
  std::atomic<int32_t> holder_tid;  // 0: free
  // Threads that sleep for the lock; the holder wakes one when it lets go.
  std::atomic<uint32_t> sleepers;
};

// Takes the lock. Returns true when it was taken over from a holder that
// died inside its section, so the caller can repair what that one left
// half done.
bool lock_shared(SharedLock& lock);
void unlock_shared(SharedLock& lock);

// Holds a SharedLock for a scope.
class SharedLockGuard {
 public:
  explicit SharedLockGuard(SharedLock& lock) : lock_(lock), recovered_(lock_shared(lock)) {}
  ~SharedLockGuard() { unlock_shared(lock_); }
  SharedLockGuard(const SharedLockGuard&) = delete;
  SharedLockGuard& operator=(const SharedLockGuard&) = delete;
  // True when the lock came from a holder that had died.
  bool recovered() const { return recovered_; }

 private:
  SharedLock& lock_;
  bool recovered_;
};

}  // namespace korvanta
