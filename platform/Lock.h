// platform::Lock, a critical section: a mutual-exclusion lock that the owning thread
// may enter again (each Enter is matched by one Leave), and LockGuard, which holds one for a scope.
#pragma once

#include <mutex>

namespace platform {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Waits until no other thread holds the lock, then holds it; the owning thread gets it again
    // at once. Never fails.
    void Enter() { mutex_.lock(); }

    // Holds the lock if no other thread does; returns false at once otherwise.
    bool TryEnter() { return mutex_.try_lock(); }

    // Undoes one Enter (or successful TryEnter) of the calling thread; other threads may enter
    // after the last one. Leaving a lock the thread does not hold is a programming error.
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Enters the lock on construction and leaves it on destruction.
class LockGuard {
public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.Enter(); }
    ~LockGuard() { lock_.Leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& lock_;
};

}  // namespace platform
