#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
// the window's input, so a frame that outlasts its timer's period cannot shut input out. A stream of
// posts shuts nothing out either: while posts keep coming, the window's input is still read every
// few milliseconds, and a timer overdue by as long goes before them.
class MessageQueue {
public:
    MessageQueue();
    explicit MessageQueue(MessageWaiter* waiter);
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    bool Post(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);
    void PostQuit(int32_t exitCode);
    // Requests that repeat fold: a post of one of these messages while one is still waiting gives the
    // waiting one the new parameters (the latest state is what counts) instead of queuing another.
    void FoldRepeats(std::initializer_list<uint32_t> messages);
    // Messages this queue's reader never reads: a post of one is dropped and wakes nobody, so a
    // sender that posts after every buffer costs the reader nothing.
    void Ignore(std::initializer_list<uint32_t> messages);
    // Waits up to timeoutMs until fewer than most posted messages wait; false when they still do.
    // For a thread that posts what others send, so that a flood waits outside instead of piling up.
    bool WaitForRoom(size_t most, uint32_t timeoutMs);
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
    // The window's input as posts, at most every few milliseconds while posts keep the queue busy.
    void PollInputNow(uint64_t nowMs);
    bool TakeTimer(Message& out, uint64_t nowMs);
    // When the next timer is due; the largest value when none runs.
    uint64_t NextDueMs() const;
    void WakeGetter();

    std::unique_ptr<MessageWaiter> ownWaiter_; // a queue without a window waits on its own
    MessageWaiter* waiter_;
    mutable std::mutex mutex_;
    std::deque<Message> posted_;
    std::condition_variable taken_; // a posted message was handed out
    std::vector<uint32_t> folded_;  // messages that fold, sorted
    std::vector<uint32_t> ignored_; // messages dropped at the post, sorted
    std::map<uint32_t, Timer> timers_;
    uint64_t lastPollMs_ = 0;             // interface thread only
    std::atomic<std::thread::id> getter_; // the thread that last asked for a message
};

} // namespace zeplo
