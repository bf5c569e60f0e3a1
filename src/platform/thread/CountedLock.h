#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zeplo {

// A recursive critical section paired with its entry depth. Leave on a lock that is not held is a
// no-op, so a scope guard may release it on every way out, even after an early manual Leave. The
// owner is kept beside the mutex: a nested entry and every leave then cost no atomic read-modify-write
// (the audio path takes a dozen of these per buffer). Only the owner writes the owner and the depth;
// another thread never reads its own identity there.
class CountedLock {
public:
    void Enter() {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) != self) {
            mutex_.lock();
            owner_.store(self, std::memory_order_relaxed);
        }
        depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    bool TryEnter() {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) != self) {
            if (!mutex_.try_lock()) {
                return false;
            }
            owner_.store(self, std::memory_order_relaxed);
        }
        depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return true;
    }
    void Leave() {
        if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
            return;
        }
        const uint32_t depth = depth_.load(std::memory_order_relaxed) - 1;
        depth_.store(depth, std::memory_order_relaxed);
        if (depth == 0) {
            owner_.store(std::thread::id(), std::memory_order_relaxed);
            mutex_.unlock();
        }
    }
    uint32_t Depth() const { return depth_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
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
