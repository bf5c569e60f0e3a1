/*
 * Runs a function on its own thread and lets others wait for its end with a time-out, which
 * std::thread's own join lacks. Start shares a State with the new thread, which stores the exit
 * code before it sets the finished event, so the code is final once Join has succeeded. The shared
 * ownership keeps State alive for a thread that Stop has detached, even after its Thread object is
 * gone.
 */
#include "platform/thread/Thread.h"

#include "platform/thread/Event.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zeplo {

struct Thread::State {
    // Manual reset, so the end stays visible to every later or repeated wait.
    Event finished{true};
    std::atomic<uint32_t> exitCode{0};
};

void SetCurrentThreadPriority(int priority) {
    if (priority < 0) {
        priority = 0;
    }
    if (priority > 7) {
        priority = 7;
    }
    if (priority <= kThreadPriorityHighest) {
        sched_param param{};
        // Real-time priorities grow with urgency while these numbers shrink: with a minimum of 1,
        // priority 0 gives 3 and priority 2 gives 1.
        param.sched_priority = sched_get_priority_min(SCHED_RR) + (kThreadPriorityHighest - priority);
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) {
            return;
        }
    }
    // Every lower priority leaves real-time scheduling that an earlier change may have set, since
    // a nice value means nothing to a real-time thread.
    sched_param normal{};
    (void)pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    // Nice values per thread: 0..7 map onto -15..+15; unprivileged users can only lower priority.
    static constexpr int kNice[8] = {-15, -10, -5, -2, 0, 0, 5, 15};
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice[priority]);
}

Thread::~Thread() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool Thread::Start(std::function<uint32_t()> body, int priority) {
    if (thread_.joinable()) {
        return false;
    }
    auto state = std::make_shared<State>();
    try {
        thread_ = std::thread([state, body = std::move(body), priority] {
            SetCurrentThreadPriority(priority);
            state->exitCode = body();
            state->finished.Set();
        });
    } catch (...) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

uint32_t Thread::ExitCode() const {
    return state_ ? state_->exitCode.load() : 0;
}

bool Thread::Join(uint32_t timeoutMs) {
    if (!thread_.joinable()) {
        return true;
    }
    // A thread cannot wait for its own end, so a call from inside the body fails at once.
    if (IsCurrent() || !state_->finished.Wait(timeoutMs)) {
        return false;
    }
    thread_.join();
    return true;
}

void Thread::Stop(uint32_t timeoutMs) {
    if (!Join(timeoutMs) && thread_.joinable()) {
        thread_.detach();
    }
}

} // namespace zeplo
