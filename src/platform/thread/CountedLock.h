#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace zeplo {

// A recursive critical section paired with its entry depth. Leave on a lock that is not held is a
// no-op, so a scope guard may release it on every way out, even after an early manual Leave.
class CountedLock {
public:
    void Enter() {
        mutex_.lock();
        depth_.fetch_add(1, std::memory_order_relaxed);
    }
    bool TryEnter() {
        if (!mutex_.try_lock()) {
            return false;
        }
        depth_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    void Leave() {
        // Only the owner may decrement; a thread that does not hold the section must not touch it.
        if (!mutex_.try_lock()) {
            return;
        }
        if (depth_.load(std::memory_order_relaxed) == 0) {
            mutex_.unlock();
            return;
        }
        depth_.fetch_sub(1, std::memory_order_relaxed);
        mutex_.unlock(); // the try_lock above
        mutex_.unlock(); // the entry being left
    }
    uint32_t Depth() const { return depth_.load(std::memory_order_relaxed); }

private:
    std::recursive_mutex mutex_;
    std::atomic<uint32_t> depth_{0};
};

// Holds a CountedLock for a scope.
class CountedLockGuard {
public:
    explicit CountedLockGuard(CountedLock& lock) : lock_(lock) { lock_.Enter(); }
    ~CountedLockGuard() { lock_.Leave(); }
    CountedLockGuard(const CountedLockGuard&) = delete;
    CountedLockGuard& operator=(const CountedLockGuard&) = delete;

private:
    CountedLock& lock_;
};

} // namespace zeplo
