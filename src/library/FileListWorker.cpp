/*
 * Runs a single background thread that sleeps until a pass is requested, runs the pass body and
 * sleeps again. The two events wake the thread, while a mutex and a condition variable guard the
 * flags that say whether a pass runs, is held off or must not start any more. The abort flag is
 * shared with the body, so raising it cuts short the pass under way. Start has to come first,
 * since requests made earlier only wait in their event.
 */
#include "library/FileListWorker.h"

#include "platform/thread/Thread.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace zeplo {

struct FileListWorker::State {
    explicit State(std::atomic<int32_t>& abort) : drawAbort(abort) {}

    Event start{true, false, u"ThreadStart"};
    Event stop{true, false, u"ThreadStop"};
    // Held by reference, so the flag has to live as long as the thread does, even an abandoned
    // one.
    std::atomic<int32_t>& drawAbort;
    std::mutex mutex;
    std::condition_variable changed;
    bool passRunning = false;
    // A count, not a flag, so Holds may overlap; a pass begins only when it is back to 0.
    int holds = 0;
    bool stopping = false;
    std::atomic<uint64_t> passes{0};
    PassBody body;
    Thread thread;
};

FileListWorker::FileListWorker(std::atomic<int32_t>& drawAbort)
    : state_(std::make_shared<State>(drawAbort)) {}

FileListWorker::~FileListWorker() {
    Stop(0);
}

bool FileListWorker::Start(PassBody body) {
    // A second Start is refused, because the running thread may be calling the body that would be
    // replaced.
    if (state_->thread.Started()) {
        return false;
    }
    state_->body = std::move(body);
    // The thread keeps the state alive: an abandoned worker must not outlive what it reads.
    std::shared_ptr<State> state = state_;
    return state_->thread.Start([state] {
        Event* events[] = {&state->start, &state->stop};
        for (;;) {
            const int which = Event::WaitAny(events);
            if (which != 0) {
                return 0u; // "ThreadStop"
            }
            {
                std::unique_lock lock(state->mutex);
                // The request stays set while a Hold blocks here; stopping also ends the wait, so
                // Stop is not kept waiting by a Hold.
                state->changed.wait(lock, [&] { return state->holds == 0 || state->stopping; });
                if (state->stopping) {
                    return 0u;
                }
                // These steps share one lock with the check above, so a Hold either sees the pass
                // running or prevents it. Clearing the abort flag here cannot erase a Hold's
                // abort, since holds is 0.
                state->passRunning = true;
                state->start.Reset();
                state->drawAbort.store(0);
            }
            try {
                state->body(state->drawAbort);
            } catch (const std::bad_alloc&) {
                // A pass that met the end of memory leaves its rows undrawn; the next one tries again.
            }
            {
                std::lock_guard lock(state->mutex);
                state->passRunning = false;
                state->passes.fetch_add(1);
            }
            state->changed.notify_all();
        }
    });
}

bool FileListWorker::Started() const {
    return state_->thread.Started();
}

void FileListWorker::RequestPass() {
    state_->start.Set();
}

bool FileListWorker::Stop(uint32_t timeoutMs) {
    state_->drawAbort.store(1);
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    // Set rather than pulsed: a worker in the middle of a pass must still find the request.
    state_->stop.Set();
    if (!state_->thread.Started()) {
        return true;
    }
    const bool ended = state_->thread.Join(timeoutMs);
    if (!ended) {
        state_->thread.Stop(0);
    }
    return ended;
}

uint64_t FileListWorker::PassCount() const {
    return state_->passes.load();
}

Event& FileListWorker::StartEvent() {
    return state_->start;
}

Event& FileListWorker::StopEvent() {
    return state_->stop;
}

// Must not be made from inside a pass body, which would wait for its own end.
FileListWorker::Hold::Hold(FileListWorker& worker) : worker_(worker) {
    State& state = *worker_.state_;
    std::unique_lock lock(state.mutex);
    ++state.holds;
    state.drawAbort.store(1);
    state.changed.wait(lock, [&] { return !state.passRunning; });
}

FileListWorker::Hold::~Hold() {
    State& state = *worker_.state_;
    {
        std::lock_guard lock(state.mutex);
        // A pass aborted by the Hold is not requested again here; only a request made since that
        // pass began will run after release.
        --state.holds;
    }
    state.changed.notify_all();
}

} // namespace zeplo
