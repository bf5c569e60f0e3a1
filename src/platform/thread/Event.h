#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace zeplo {

constexpr uint32_t kWaitInfinite = 0xFFFFFFFF;
constexpr int kWaitTimeout = -1;

// A kernel-style event: manual reset (stays signalled until Reset) or auto reset (a release
// consumes the signal). Pulse releases the threads waiting at that moment (one for auto reset)
// and leaves the event non-signalled.
class Event {
public:
    explicit Event(bool manualReset, bool initiallySignalled = false, std::u16string name = {});
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    void Pulse();
    // True when released, false on time-out.
    bool Wait(uint32_t timeoutMs = kWaitInfinite);
    const std::u16string& Name() const { return name_; }

    // Waits until any of the events releases the caller: returns its index, or kWaitTimeout.
    static int WaitAny(std::span<Event* const> events, uint32_t timeoutMs = kWaitInfinite);

private:
    struct WaitLink;
    class Wakeups;

    bool TryConsume(uint64_t pulseSeenAtStart);
    void WakeWaiters(Wakeups& wakeups);
    void Link(WaitLink& link);
    void Unlink(WaitLink& link);

    const bool manualReset_;
    const std::u16string name_;
    bool signalled_;
    uint64_t pulseGeneration_ = 0; // counts pulses that found waiters
    uint64_t pulseTokens_ = 0;     // auto reset: releases a pulse still owes
    uint64_t tokenGeneration_ = 0; // auto reset: the generation the tokens belong to
    // The threads waiting on this event now, each woken only by its own events. Links live on the
    // waiters' stacks; a plain pointer keeps the destructor from touching them.
    WaitLink* waiting_ = nullptr;
};

} // namespace zeplo
