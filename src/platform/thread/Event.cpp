#include "platform/thread/Event.h"

#include <chrono>
#include <condition_variable>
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

} // namespace

// One waiting thread's place in one event's list; the thread's condition is shared by its links.
struct Event::WaitLink {
    std::condition_variable* Woken = nullptr;
    uint64_t PulseSeen = 0; // the event's pulse generation when the wait began
    WaitLink* Previous = nullptr;
    WaitLink* Next = nullptr;
};

Event::Event(bool manualReset, bool initiallySignalled, std::u16string name)
    : manualReset_(manualReset), name_(std::move(name)), signalled_(initiallySignalled) {}

Event::~Event() = default;

// Called with the events mutex held.
void Event::WakeWaiters() {
    for (WaitLink* link = waiting_; link != nullptr; link = link->Next) {
        link->Woken->notify_one();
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
    std::lock_guard lock(EventsMutex());
    signalled_ = true;
    WakeWaiters();
}

void Event::Reset() {
    std::lock_guard lock(EventsMutex());
    signalled_ = false;
}

void Event::Pulse() {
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
    WakeWaiters();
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
    std::unique_lock lock(EventsMutex());
    std::condition_variable woken;
    std::vector<WaitLink> links(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        links[i].Woken = &woken;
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
    while (result == kWaitTimeout) {
        if (timeoutMs == kWaitInfinite) {
            woken.wait(lock);
        } else if (woken.wait_until(lock, deadline) == std::cv_status::timeout) {
            result = released();
            break;
        }
        result = released();
    }
    for (size_t i = 0; i < events.size(); ++i) {
        events[i]->Unlink(links[i]);
    }
    return result;
}

} // namespace zeplo
