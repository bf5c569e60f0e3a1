#include "platform/window/MessageQueue.h"
#include "platform/thread/Thread.h"
#include "platform/thread/Tick.h"
#include "platform/window/WindowMessages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zeplo {
namespace {

TEST(MessageQueue, PostedMessagesComeInOrderBeforeTimersAndQuitEndsGet) {
    MessageQueue queue;
    // A period of 0 makes the timer due at once. It is set first and still comes out last.
    queue.SetTimer(5, 0);
    queue.Post(0x8003, 1, 2);
    queue.Post(0x8013);
    queue.PostQuit(3);
    Message m;
    ASSERT_TRUE(queue.Get(m));
    EXPECT_EQ(m.message, 0x8003u);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    ASSERT_TRUE(queue.Get(m));
    EXPECT_EQ(m.message, 0x8013u);
    // The quit returns false but fills in the message all the same, with the exit code in wParam.
    EXPECT_FALSE(queue.Get(m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // The quit is handed out once. After it the queue goes on working and delivers the timer.
    ASSERT_TRUE(queue.Get(m));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5u);
}

// A window whose input has arrived but is not yet translated, as when the last frame took longer
// than the frame timer's period.
class PendingInputWaiter final : public MessageWaiter {
public:
    // Returns at once instead of sleeping, which is why Wake has nothing to do.
    void WaitForInput(uint32_t) override { PollInput(); }
    void PollInput() override {
        if (queue != nullptr && pendingKey != 0) {
            queue->Post(WM_KEYDOWN, pendingKey, 0);
            // Zero means no key is waiting, so the key is posted once however often the queue
            // polls.
            pendingKey = 0;
        }
    }
    void Wake() override {}

    MessageQueue* queue = nullptr;
    uint64_t pendingKey = 0;
};

TEST(MessageQueue, InputWaitingInTheWindowComesBeforeAnOverdueTimer) {
    PendingInputWaiter window;
    MessageQueue queue(&window);
    // Set afterwards, because the queue's constructor already needs the window.
    window.queue = &queue;
    queue.SetTimer(1029, 0); // always due, like a frame timer behind a slow frame
    window.pendingKey = VK_RETURN;
    Message m;
    ASSERT_TRUE(queue.GetWithin(m, 100));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, VK_RETURN);
    ASSERT_TRUE(queue.GetWithin(m, 100));
    EXPECT_EQ(m.message, WM_TIMER) << "the timer still comes once the input is through";
}

TEST(MessageQueue, TimerCoalescesMissedExpiriesAndKillStopsIt) {
    MessageQueue queue;
    queue.SetTimer(1029, 10);
    // About eight periods of 10 ms expire here, yet a single message may result.
    SleepMs(80); // several periods pass without a Get
    Message m;
    ASSERT_TRUE(queue.GetWithin(m, 100));
    EXPECT_EQ(m.message, WM_TIMER);
    // The wait is 0 because a longer one could run into the timer's next period and see a rightful
    // second message.
    EXPECT_FALSE(queue.GetWithin(m, 0)) << "only one pending WM_TIMER per id";
    queue.KillTimer(1029);
    EXPECT_FALSE(queue.GetWithin(m, 50));
    EXPECT_FALSE(queue.TimerRunning(1029));
}

TEST(MessageQueue, SettingARunningTimerRestartsItsCountdown) {
    MessageQueue queue;
    queue.SetTimer(1036, 120);
    SleepMs(80);
    queue.SetTimer(1036, 120);
    const uint32_t start = TickCount();
    Message m;
    ASSERT_TRUE(queue.GetWithin(m, 1000));
    EXPECT_EQ(m.message, WM_TIMER);
    // Without the restart the timer would fire about 40 ms after the second call, 120 less the 80
    // already slept. The bound of 100 leaves some room for clock granularity.
    EXPECT_GE(TickCount() - start, 100u);
}

TEST(MessageQueue, PostFromAnotherThreadWakesTheWaitingGet) {
    MessageQueue queue;
    Thread poster;
    poster.Start([&] {
        SleepMs(30);
        queue.Post(0x2B11, 0, 0);
        return 0u;
    });
    Message m;
    ASSERT_TRUE(queue.GetWithin(m, 2000));
    EXPECT_EQ(m.message, 0x2B11u);
    poster.Join(1000);
}

TEST(MessageQueue, IgnoredMessagesAreDroppedAndNeverEndAWait) {
    MessageQueue queue;
    queue.Ignore({0x2B12});
    Thread poster;
    poster.Start([&] {
        for (int i = 0; i < 50; ++i) {
            queue.Post(0x2B12, static_cast<uint64_t>(i), 0);
        }
        // The pause gives the ignored posts time to end the wait wrongly before the real message
        // arrives.
        SleepMs(50);
        queue.Post(0x2B11, 7, 0);
        return 0u;
    });
    Message m;
    ASSERT_TRUE(queue.GetWithin(m, 2000));
    EXPECT_EQ(m.message, 0x2B11u);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(queue.GetWithin(m, 0));
    poster.Join(1000);
}

TEST(MessageQueue, RepeatedRequestsFoldIntoTheOneWaitingWithTheLatestParameters) {
    MessageQueue queue;
    queue.FoldRepeats({0x8FF0, 0x8003});
    // The later post of 55 replaces the parameters but keeps this place in the queue, so 0x8003
    // still comes out first, ahead of 0x8FF0.
    queue.Post(0x8003, 40, 0);
    queue.Post(0x8FF0);
    queue.Post(0x0111, 102); // a command is never folded
    queue.Post(0x8003, 55, 1);
    queue.Post(0x0111, 102);
    queue.Post(0x8FF0);
    Message m;
    std::vector<std::pair<uint32_t, uint64_t>> got;
    while (queue.GetWithin(m, 0)) {
        got.emplace_back(m.message, m.wParam);
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint64_t>>{
                       {0x8003, 55}, {0x8FF0, 0}, {0x0111, 102}, {0x0111, 102}}));
    queue.Post(0x8FF0); // once handed out, the next one waits again
    ASSERT_TRUE(queue.GetWithin(m, 0));
    EXPECT_EQ(m.message, 0x8FF0u);
}

// Posts that never stop, each handled as it comes, as under a flood from another program: the input
// waiting in the window and a due timer still get their turns.
TEST(MessageQueue, AStreamOfPostsShutsOutNeitherInputNorTimers) {
    PendingInputWaiter window;
    MessageQueue queue(&window);
    window.queue = &queue;
    window.pendingKey = VK_RETURN;
    queue.SetTimer(1031, 5);
    bool key = false;
    bool timer = false;
    const uint32_t start = TickCount();
    Message m;
    while (!(key && timer) && TickCount() - start < 5000) {
        // One post goes in before each take, so the queue is never empty when asked. If posts
        // always went first, neither the key nor the timer would get through before the 5000 ms
        // limit.
        queue.Post(0x8FF0);
        ASSERT_TRUE(queue.GetWithin(m, 100));
        key = key || m.message == WM_KEYDOWN;
        timer = timer || m.message == WM_TIMER;
    }
    EXPECT_TRUE(key) << "the input was read";
    EXPECT_TRUE(timer) << "the timer fired";
}

TEST(MessageQueue, APosterWaitsForRoomUntilMessagesAreTaken) {
    MessageQueue queue;
    for (uint32_t k = 0; k < 3; ++k) {
        queue.Post(0x8013, k);
    }
    // With three messages waiting and a limit of 3 there is no room, so this times out.
    EXPECT_FALSE(queue.WaitForRoom(3, 10));
    Thread taker;
    taker.Start([&] {
        SleepMs(30);
        Message m;
        queue.GetWithin(m, 0);
        return 0u;
    });
    // Taking one message leaves two, which is below the limit. The 5000 ms only bounds a failure.
    EXPECT_TRUE(queue.WaitForRoom(3, 5000)) << "woken when one is taken";
    taker.Join(1000);
}

} // namespace
} // namespace zeplo
