/*
 * Changes the calling thread's priority step by step and reads the resulting policy and nice value
 * back from the system. The changes run on a thread of their own, so the test runner's scheduling
 * stays as it was.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/thread/Thread.h"

namespace zeplo {
namespace {

struct Scheduling {
    int Policy = -1;
    int Nice = 0;
};

Scheduling CurrentScheduling() {
    Scheduling result;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &result.Policy, &param);
    // Linux keeps the nice value per thread, so the thread id is passed where a process id is
    // usual.
    result.Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return result;
}

// Each change sets the policy its priority maps to, whatever an earlier change set.
TEST(ThreadPriority, EachChangeSetsItsOwnPolicy) {
    std::thread([] {
        SetCurrentThreadPriority(kThreadPriorityTimeCritical);
        // Doubles as a permission probe: without the right to real-time scheduling the later steps
        // could not be judged. The skip returns from the lambda only, and the join still follows.
        if (CurrentScheduling().Policy != SCHED_RR) {
            GTEST_SKIP() << "real-time scheduling is not permitted here";
        }
        SetCurrentThreadPriority(kThreadPriorityIdle);
        const Scheduling idle = CurrentScheduling();
        EXPECT_EQ(idle.Policy, SCHED_OTHER);
        EXPECT_EQ(idle.Nice, 15);
        SetCurrentThreadPriority(kThreadPriorityHighest);
        EXPECT_EQ(CurrentScheduling().Policy, SCHED_RR);
        SetCurrentThreadPriority(kThreadPriorityNormal);
        EXPECT_EQ(CurrentScheduling().Policy, SCHED_OTHER);
    }).join();
}

} // namespace
} // namespace zeplo
