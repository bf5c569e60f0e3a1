#include "platform/window/MessageQueue.h"

#include "platform/thread/Event.h"
#include "platform/window/WindowMessages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>

namespace zeplo {
namespace {

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Waiter for queues without a window (tests, tools): a condition variable.
class ConditionWaiter final : public MessageWaiter {
public:
    void WaitForInput(uint32_t timeoutMs) override {
        std::unique_lock lock(mutex_);
        if (!woken_) {
            if (timeoutMs == kWaitInfinite) {
                changed_.wait(lock, [this] { return woken_; });
            } else {
                changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
            }
        }
        woken_ = false;
    }
    void PollInput() override {}
    void Wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
};

} // namespace

MessageQueue::MessageQueue() : ownWaiter_(std::make_unique<ConditionWaiter>()) {
    waiter_ = ownWaiter_.get();
}

MessageQueue::MessageQueue(MessageWaiter* waiter) : waiter_(waiter) {}

MessageQueue::~MessageQueue() = default;

namespace {

// While posts keep coming, the window's input is read at least this often, and a timer overdue by
// this much goes before them.
constexpr uint64_t kLongestInputWaitMs = 10;

void AssignSorted(std::vector<uint32_t>& set, std::initializer_list<uint32_t> messages) {
    set.assign(messages);
    std::sort(set.begin(), set.end());
}

bool Contains(const std::vector<uint32_t>& set, uint32_t message) {
    return std::binary_search(set.begin(), set.end(), message);
}

} // namespace

void MessageQueue::FoldRepeats(std::initializer_list<uint32_t> messages) {
    std::lock_guard lock(mutex_);
    AssignSorted(folded_, messages);
}

void MessageQueue::Ignore(std::initializer_list<uint32_t> messages) {
    std::lock_guard lock(mutex_);
    AssignSorted(ignored_, messages);
}

bool MessageQueue::WaitForRoom(size_t most, uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    return taken_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return posted_.size() < most; });
}

bool MessageQueue::Post(uint32_t message, uint64_t wParam, int64_t lParam) {
    {
        std::lock_guard lock(mutex_);
        if (Contains(ignored_, message)) {
            return true;
        }
        const auto waiting = Contains(folded_, message)
                                 ? std::find_if(posted_.begin(), posted_.end(),
                                                [message](const Message& m) { return m.message == message; })
                                 : posted_.end();
        if (waiting != posted_.end()) {
            waiting->wParam = wParam;
            waiting->lParam = lParam;
            return true; // the getter is woken for the one already waiting
        }
        posted_.push_back({message, wParam, lParam});
    }
    // Always: the getting thread itself posts the input it translates while it waits.
    waiter_->Wake();
    return true;
}

void MessageQueue::WakeGetter() {
    // The getting thread looks at its timers again before it waits: it need not wake itself.
    if (std::this_thread::get_id() != getter_.load(std::memory_order_relaxed)) {
        waiter_->Wake();
    }
}

void MessageQueue::PostQuit(int32_t exitCode) {
    Post(WM_QUIT, static_cast<uint64_t>(exitCode), 0);
}

void MessageQueue::SetTimer(uint32_t id, uint32_t periodMs) {
    {
        std::lock_guard lock(mutex_);
        timers_[id] = Timer{periodMs, NowMs() + periodMs};
    }
    WakeGetter();
}

void MessageQueue::KillTimer(uint32_t id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

bool MessageQueue::TimerRunning(uint32_t id) const {
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

bool MessageQueue::TakePosted(Message& out) {
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) {
            return false;
        }
        out = posted_.front();
        posted_.pop_front();
    }
    taken_.notify_all();
    return true;
}

void MessageQueue::PollInputNow(uint64_t nowMs) {
    lastPollMs_ = nowMs;
    waiter_->PollInput();
}

uint64_t MessageQueue::NextDueMs() const {
    std::lock_guard lock(mutex_);
    uint64_t next = std::numeric_limits<uint64_t>::max();
    for (const auto& [id, timer] : timers_) {
        next = std::min(next, timer.dueAtMs);
    }
    return next;
}

bool MessageQueue::TakeTimer(Message& out, uint64_t nowMs) {
    std::lock_guard lock(mutex_);
    // The most overdue timer goes first, so a fast timer cannot starve a slow one.
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.dueAtMs <= nowMs &&
            (due == timers_.end() || it->second.dueAtMs < due->second.dueAtMs)) {
            due = it;
        }
    }
    if (due == timers_.end()) {
        return false;
    }
    // One pending WM_TIMER per id: a late loop gets one expiry, not a burst of missed ones.
    due->second.dueAtMs = nowMs + due->second.periodMs;
    out = Message{WM_TIMER, due->first, 0};
    return true;
}

bool MessageQueue::GetWithin(Message& out, uint32_t timeoutMs) {
    getter_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const uint64_t start = NowMs();
    for (;;) {
        const uint64_t now = NowMs();
        const uint64_t nextDue = NextDueMs();
        if (now - lastPollMs_ >= kLongestInputWaitMs) {
            PollInputNow(now); // whatever else keeps the queue busy
        }
        if (nextDue + kLongestInputWaitMs <= now && TakeTimer(out, now)) {
            return true; // long overdue behind a stream of posts
        }
        if (TakePosted(out)) {
            return out.message != WM_QUIT;
        }
        if (nextDue <= now) {
            PollInputNow(now); // the input that arrived meanwhile goes before the timer
            if (TakePosted(out)) {
                return out.message != WM_QUIT;
            }
            if (TakeTimer(out, now)) {
                return true;
            }
        }
        uint64_t wait = nextDue == std::numeric_limits<uint64_t>::max() ? kWaitInfinite : nextDue - now;
        if (timeoutMs != kWaitInfinite) {
            const uint64_t elapsed = now - start;
            if (elapsed >= timeoutMs) {
                out = Message{};
                return false;
            }
            wait = std::min<uint64_t>(wait, timeoutMs - elapsed);
        }
        waiter_->WaitForInput(static_cast<uint32_t>(std::min<uint64_t>(wait, kWaitInfinite)));
    }
}

bool MessageQueue::Get(Message& out) {
    return GetWithin(out, kWaitInfinite);
}

} // namespace zeplo
