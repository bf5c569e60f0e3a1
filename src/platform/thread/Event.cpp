#include "platform/thread/Event.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace zeplo {
namespace {

// One lock for all events keeps WaitAny simple and correct; each waiter sleeps on a condition of its
// own, so a Set wakes only the threads that wait on that event (a shared condition woke every waiter
// of the process for every buffer the sound output handed on). The lock lives until the process
// ends, never destroyed: a thread may still wait while exit() runs the static destructors.
std::mutex& EventsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The condition a thread sleeps on, one per thread for all its waits. Shared, so that Set can notify
// it after letting go of the events mutex (a thread woken while the mutex is still held would block
// on it at once: two more thread switches per wake-up) even when the waiter has meanwhile returned
// or its thread has ended.
struct Sleeper {
    std::condition_variable Woken;
};

const std::shared_ptr<Sleeper>& ThisThreadSleeper() {
    thread_local const auto sleeper = std::make_shared<Sleeper>();
    return sleeper;
}

} // namespace

// The sleepers a Set or Pulse found, notified once the events mutex is free.
class Event::Wakeups {
public:
    void Add(const std::shared_ptr<Sleeper>& sleeper) { sleepers_.push_back(sleeper); }
    ~Wakeups() {
        for (const std::shared_ptr<Sleeper>& sleeper : sleepers_) {
            sleeper->Woken.notify_one();
        }
    }

private:
    std::vector<std::shared_ptr<Sleeper>> sleepers_;
};

// One waiting thread's place in one event's list; the thread's sleeper is shared by its links and
// lives while the thread waits.
struct Event::WaitLink {
    const std::shared_ptr<Sleeper>* Waiter = nullptr;
    uint64_t PulseSeen = 0; // the event's pulse generation when the wait began
    WaitLink* Previous = nullptr;
    WaitLink* Next = nullptr;
};

Event::Event(bool manualReset, bool initiallySignalled, std::u16string name)
    : manualReset_(manualReset), name_(std::move(name)), signalled_(initiallySignalled) {}

Event::~Event() = default;

// Called with the events mutex held.
void Event::WakeWaiters(Wakeups& wakeups) {
    for (WaitLink* link = waiting_; link != nullptr; link = link->Next) {
        wakeups.Add(*link->Waiter);
    }
}

void Event::Link(WaitLink& link) {
    link.Next = waiting_;
    if (waiting_ != nullptr) {
        waiting_->Previous = &link;
    }
    waiting_ = &link;
}

void Event::Unlink(WaitLink& link) {
    (link.Previous != nullptr ? link.Previous->Next : waiting_) = link.Next;
    if (link.Next != nullptr) {
        link.Next->Previous = link.Previous;
    }
}

void Event::Set() {
    Wakeups wakeups; // declared first: it notifies after the lock is released
    std::lock_guard lock(EventsMutex());
    signalled_ = true;
    WakeWaiters(wakeups);
}

void Event::Reset() {
    std::lock_guard lock(EventsMutex());
    signalled_ = false;
}

void Event::Pulse() {
    Wakeups wakeups;
    std::lock_guard lock(EventsMutex());
    signalled_ = false;
    if (waiting_ == nullptr) {
        return;
    }
    ++pulseGeneration_;
    if (!manualReset_) {
        pulseTokens_ = 1;
        tokenGeneration_ = pulseGeneration_;
    }
    WakeWaiters(wakeups);
}

// Called with the events mutex held.
bool Event::TryConsume(uint64_t pulseSeenAtStart) {
    if (signalled_) {
        if (!manualReset_) {
            signalled_ = false;
        }
        return true;
    }
    if (pulseGeneration_ == pulseSeenAtStart) {
        return false;
    }
    if (manualReset_) {
        return true;
    }
    if (pulseTokens_ > 0 && tokenGeneration_ > pulseSeenAtStart) {
        --pulseTokens_;
        return true;
    }
    return false;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int Event::WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    const std::shared_ptr<Sleeper>& sleeper = ThisThreadSleeper();
    std::condition_variable& woken = sleeper->Woken;
    // Most waits are on one to three events: their links live on the stack, not the heap.
    constexpr size_t kLinksOnStack = 4;
    std::array<WaitLink, kLinksOnStack> stackLinks;
    std::vector<WaitLink> heapLinks(events.size() > kLinksOnStack ? events.size() : 0);
    const std::span<WaitLink> links =
        heapLinks.empty() ? std::span(stackLinks).first(events.size()) : std::span(heapLinks);
    std::unique_lock lock(EventsMutex());
    for (size_t i = 0; i < events.size(); ++i) {
        links[i].Waiter = &sleeper;
        links[i].PulseSeen = events[i]->pulseGeneration_;
        events[i]->Link(links[i]);
    }
    const auto released = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryConsume(links[i].PulseSeen)) {
                return static_cast<int>(i);
            }
        }
        return kWaitTimeout;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = released();
    const auto done = [&] {
        result = released();
        return result != kWaitTimeout;
    };
    if (result == kWaitTimeout) {
        if (timeoutMs == kWaitInfinite) {
            woken.wait(lock, done);
        } else {
            woken.wait_until(lock, deadline, done);
        }
    }
    for (size_t i = 0; i < events.size(); ++i) {
        events[i]->Unlink(links[i]);
    }
    return result;
}

} // namespace zeplo
