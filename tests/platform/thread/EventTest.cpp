#include "platform/thread/Event.h"
#include "platform/thread/CountedLock.h"
#include "platform/thread/Thread.h"
#include "platform/thread/Tick.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zeplo {
namespace {

TEST(Event, ManualStaysSignalledAutoIsConsumed) {
    Event manual(true);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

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
    EXPECT_EQ(Event::WaitAny(both, 10), 1);
}

TEST(Thread, JoinTimesOutOnARunningThreadAndStopAbandonsIt) {
    Event release(true);
    Thread thread;
    ASSERT_TRUE(thread.Start([&] {
        release.Wait();
        return 7u;
    }));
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
