#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace zeplo {

struct Message {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Where the queue waits when it has nothing to hand out: the window backend waits for its own
// input events (translating them into posts) and is woken by Wake from any thread.
class MessageWaiter {
public:
    virtual ~MessageWaiter() = default;
    // Waits up to timeoutMs (kWaitInfinite: no limit) for input or a Wake.
    virtual void WaitForInput(uint32_t timeoutMs) = 0;
    // Translates the input events already waiting into posts, without waiting.
    virtual void PollInput() = 0;
    virtual void Wake() = 0;
};

// The window's message queue: any thread may post; only the interface thread gets. Timers follow the
// system's rules: at most one pending WM_TIMER per id, setting a running id restarts its countdown,
// a period of 0 fires on the next pass of the loop, and timers come after posted messages and after
// the window's input, so a frame that outlasts its timer's period cannot shut input out.
class MessageQueue {
public:
    MessageQueue();
    explicit MessageQueue(MessageWaiter* waiter);
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    bool Post(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);
    void PostQuit(int32_t exitCode);
    void SetTimer(uint32_t id, uint32_t periodMs);
    void KillTimer(uint32_t id);
    bool TimerRunning(uint32_t id) const;

    // Blocks for the next message; false when it is WM_QUIT (its exit code is in wParam).
    bool Get(Message& out);
    // Like Get with a time-out; false when nothing arrived in time (out.message is WM_NULL then).
    bool GetWithin(Message& out, uint32_t timeoutMs);

private:
    struct Timer {
        uint32_t periodMs;
        uint64_t dueAtMs;
    };
    bool TakePosted(Message& out);
    bool TakeTimer(Message& out, uint64_t nowMs);
    // When the next timer is due; the largest value when none runs.
    uint64_t NextDueMs() const;
    void WakeGetter();

    std::unique_ptr<MessageWaiter> ownWaiter_; // a queue without a window waits on its own
    MessageWaiter* waiter_;
    mutable std::mutex mutex_;
    std::deque<Message> posted_;
    std::map<uint32_t, Timer> timers_;
    std::atomic<std::thread::id> getter_; // the thread that last asked for a message
};

} // namespace zeplo
