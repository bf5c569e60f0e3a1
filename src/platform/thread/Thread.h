#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace zeplo {

// Priorities of the phone kernel: 0 is the most urgent, 7 the idlest; 3 is "above normal" for audio
// and 5 normal.
constexpr int kThreadPriorityTimeCritical = 0;
constexpr int kThreadPriorityHighest = 2;
constexpr int kThreadPriorityAboveNormal = 3;
constexpr int kThreadPriorityNormal = 5;
constexpr int kThreadPriorityIdle = 7;

// Applies a priority to the calling thread, best effort: real-time round-robin where permitted for
// the urgent ones, else a nice value. A refusal is ignored.
void SetCurrentThreadPriority(int priority);

// A joinable thread that can be waited for with a time-out. A thread that does not end in time is
// abandoned (detached): Linux has no safe way to kill one thread of a process.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts body at the given priority; false when the thread cannot be created or one runs already.
    bool Start(std::function<uint32_t()> body, int priority = kThreadPriorityNormal);
    // True when the thread ended within the time-out (and was joined).
    bool Join(uint32_t timeoutMs);
    // Join with a time-out and abandon it when it does not end in time.
    void Stop(uint32_t timeoutMs);
    bool Started() const { return thread_.joinable(); }
    bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }
    uint32_t ExitCode() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace zeplo
