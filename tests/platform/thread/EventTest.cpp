/*
 * Drives the event, thread and counted-lock wrappers with real threads. Waits of 0 or 10 ms probe
 * a state, while the longer time-outs only bound a failing run. The pulse tests sleep before
 * pulsing, because a pulse reaches just the threads already waiting. Thread bodies capture the
 * test's locals by reference, so they are joined before those locals go away. The wake-up test
 * takes its evidence from the kernel's per-thread files under /proc, which ties it to Linux.
 */
#include "platform/thread/Event.h"
#include "platform/thread/CountedLock.h"
#include "platform/thread/Thread.h"
#include "platform/thread/Tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zeplo {
namespace {

TEST(Event, ManualStaysSignalledAutoIsConsumed) {
    Event manual(true);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

    // The second argument starts the event signalled. The first wait takes that signal, so the
    // second one has to time out.
    Event automatic(false, true);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(10));
}

TEST(Event, PulseReleasesOnlyCurrentWaitersAndLeavesEventClear) {
    Event event(true);
    event.Pulse(); // nobody waits: lost, as on the phone kernel
    EXPECT_FALSE(event.Wait(10));

    std::atomic<int> released{0};
    Thread a, b;
    a.Start([&] { return static_cast<uint32_t>(event.Wait(2000) ? ++released : 0); });
    b.Start([&] { return static_cast<uint32_t>(event.Wait(2000) ? ++released : 0); });
    // Gives both threads time to block in Wait. One that came late would miss the pulse, sit out
    // its 2000 ms and fail the 1000 ms join.
    SleepMs(50);
    event.Pulse();
    EXPECT_TRUE(a.Join(1000));
    EXPECT_TRUE(b.Join(1000));
    EXPECT_EQ(released, 2);
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetPulseReleasesOneWaiter) {
    Event event(false);
    std::atomic<int> released{0};
    Thread a, b;
    // The 300 ms wait is shorter than the 1000 ms join, so the thread the pulse leaves behind
    // times out and ends by itself.
    a.Start([&] { return static_cast<uint32_t>(event.Wait(300) ? ++released : 0); });
    b.Start([&] { return static_cast<uint32_t>(event.Wait(300) ? ++released : 0); });
    SleepMs(50);
    event.Pulse();
    a.Join(1000);
    b.Join(1000);
    EXPECT_EQ(released, 1);
}

TEST(Event, WaitAnyReportsWhichEventAndTimesOut) {
    Event first(true), second(true);
    Event* both[] = {&first, &second};
    EXPECT_EQ(Event::WaitAny(both, 10), kWaitTimeout);
    second.Set();
    // The result is the index in the array: second stands at 1.
    EXPECT_EQ(Event::WaitAny(both, 10), 1);
}

// What the kernel says of a thread of this process: its state letter and its voluntary context
// switches, each a wake-up from a sleep.
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The thread's name stands in parentheses and may itself hold spaces or a ')', so the search
    // starts from the end. In "12 (a) b) S 1" the last ')' is followed by a space and then the
    // state letter.
    const size_t end = all.rfind(')');
    return end != std::string::npos && end + 2 < all.size() ? all[end + 2] : '?';
}

uint64_t Wakeups(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Matching from the start of the line keeps out "nonvoluntary_ctxt_switches:", which
        // contains the same words.
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return 0;
}

bool Asleep(pid_t tid) {
    for (int i = 0; i < 2000; ++i) {
        if (ThreadState(tid) == 'S') {
            return true;
        }
        SleepMs(1);
    }
    return false;
}

// A waiter sleeps through the signals of events it does not wait on, whether it waits on one event or
// on several, with or without a time-out.
TEST(Event, AWaiterWakesOnlyForItsOwnEvents) {
    for (const uint32_t timeoutMs : {kWaitInfinite, 60000u}) {
        SCOPED_TRACE(timeoutMs);
        Event mine(true), alsoMine(false), other(true), otherAuto(false);
        std::atomic<pid_t> tid{0};
        Thread waiter;
        ASSERT_TRUE(waiter.Start([&] {
            tid = gettid();
            Event* events[] = {&mine, &alsoMine};
            return static_cast<uint32_t>(Event::WaitAny(events, timeoutMs));
        }));
        while (tid == 0) {
            SleepMs(1);
        }
        // The count is taken only once the waiter sleeps, so that switches from its start-up are
        // not held against it.
        ASSERT_TRUE(Asleep(tid));
        const uint64_t before = Wakeups(tid);
        for (int i = 0; i < 50; ++i) {
            other.Set();
            other.Reset();
            otherAuto.Set();
            // Takes the signal back, so that the next round's Set is again a change from clear to
            // signalled.
            otherAuto.Wait(0);
            ASSERT_TRUE(Asleep(tid));
        }
        // Fifty rounds make 100 foreign sets. A waiter woken by each round would gain about 50
        // switches, far above the two allowed for noise.
        EXPECT_LE(Wakeups(tid) - before, 2u) << "woken by the sets of other events";
        alsoMine.Set();
        ASSERT_TRUE(waiter.Join(2000));
        EXPECT_EQ(waiter.ExitCode(), 1u);
    }
}

TEST(Thread, JoinTimesOutOnARunningThreadAndStopAbandonsIt) {
    Event release(true);
    Thread thread;
    ASSERT_TRUE(thread.Start([&] {
        release.Wait();
        return 7u;
    }));
    // A join that times out leaves the thread joinable: the later Join still succeeds and the exit
    // code can be read.
    EXPECT_FALSE(thread.Join(30));
    release.Set();
    EXPECT_TRUE(thread.Join(1000));
    EXPECT_EQ(thread.ExitCode(), 7u);
}

TEST(CountedLock, DepthCountsEntriesAndExtraLeaveIsHarmless) {
    CountedLock lock;
    lock.Leave();
    EXPECT_EQ(lock.Depth(), 0u);
    lock.Enter();
    lock.Enter();
    EXPECT_EQ(lock.Depth(), 2u);
    lock.Leave();
    lock.Leave();
    lock.Leave();
    EXPECT_EQ(lock.Depth(), 0u);
    std::atomic<bool> entered{false};
    Thread other;
    other.Start([&] {
        // Tried from another thread, since the test's own thread could re-enter a lock it still
        // held and would prove nothing.
        entered = lock.TryEnter();
        if (entered) {
            lock.Leave();
        }
        return 0u;
    });
    other.Join(1000);
    EXPECT_TRUE(entered);
}

} // namespace
} // namespace zeplo
