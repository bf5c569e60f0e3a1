#include "platform/thread/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace zeplo {
namespace {

// One lock for all events keeps WaitAny simple and correct; events are signalled a few hundred times
// a second at most, so a shared condition costs nothing measurable. Both live until the process ends,
// never destroyed: a thread may still wait on them while exit() runs the static destructors, and
// destroying a condition with a waiter blocks for good.
std::mutex& EventsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::condition_variable& EventsChanged() {
    static auto* changed = new std::condition_variable;
    return *changed;
}

} // namespace

Event::Event(bool manualReset, bool initiallySignalled, std::u16string name)
    : manualReset_(manualReset), name_(std::move(name)), signalled_(initiallySignalled) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(EventsMutex());
    signalled_ = true;
    EventsChanged().notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventsMutex());
    signalled_ = false;
}

void Event::Pulse() {
    std::lock_guard lock(EventsMutex());
    signalled_ = false;
    if (waiters_ == 0) {
        return;
    }
    ++pulseGeneration_;
    if (!manualReset_) {
        pulseTokens_ = 1;
        tokenGeneration_ = pulseGeneration_;
    }
    EventsChanged().notify_all();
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
    std::vector<uint64_t> seen(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        seen[i] = events[i]->pulseGeneration_;
        ++events[i]->waiters_;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = kWaitTimeout;
    for (;;) {
        for (size_t i = 0; i < events.size() && result == kWaitTimeout; ++i) {
            if (events[i]->TryConsume(seen[i])) {
                result = static_cast<int>(i);
            }
        }
        if (result != kWaitTimeout) {
            break;
        }
        if (timeoutMs == kWaitInfinite) {
            EventsChanged().wait(lock);
        } else if (EventsChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
            for (size_t i = 0; i < events.size() && result == kWaitTimeout; ++i) {
                if (events[i]->TryConsume(seen[i])) {
                    result = static_cast<int>(i);
                }
            }
            break;
        }
    }
    for (Event* event : events) {
        --event->waiters_;
    }
    return result;
}

} // namespace zeplo
