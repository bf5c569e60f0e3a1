#include "library/OpenRequests.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/PlayTargets.h"
#include "input/StreamUrl.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

namespace zeplo {

// The verdicts and where they are announced; the workers hold it, so a worker that outlives the
// requests (blocked in a read) finds it still there and only drops its verdict.
struct OpenRequests::Shared {
    std::mutex Mutex;
    std::function<void()> Ready; // empty once the requests are gone
    std::vector<OpenVerdict> Verdicts;
    uint64_t NextId = 0;
};

namespace {

// One request's work and its answer, shared by the thread that does it and the one that waits for it.
struct Job {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::atomic<bool> Stop{false};
    OpenVerdict Verdict;
};

void Deliver(const std::shared_ptr<OpenRequests::Shared>& shared, OpenVerdict verdict) {
    std::function<void()> ready;
    {
        std::lock_guard lock(shared->Mutex);
        if (!shared->Ready) {
            return;
        }
        shared->Verdicts.push_back(std::move(verdict));
        ready = shared->Ready;
    }
    ready();
}

} // namespace

OpenRequests::OpenRequests(std::function<void()> ready) : shared_(std::make_shared<Shared>()) {
    shared_->Ready = std::move(ready);
}

OpenRequests::~OpenRequests() {
    std::lock_guard lock(shared_->Mutex);
    shared_->Ready = nullptr;
}

uint64_t OpenRequests::Ask(const std::u16string& target) {
    uint64_t id = 0;
    {
        std::lock_guard lock(shared_->Mutex);
        id = ++shared_->NextId;
    }
    auto job = std::make_shared<Job>();
    job->Verdict.Id = id;
    std::shared_ptr<Shared> shared = shared_;
    // The waiter gives the worker its time and answers either way; the worker may stay blocked in a
    // read for good, so neither is ever joined.
    try {
        std::thread([job, shared, target] {
            try {
                std::thread([job, target] {
                    // Even asking what the path names may block (a stalled mount).
                    job->Verdict.NamesFile =
                        !HasStreamScheme(target) && PathExists(target) && !FolderExists(target);
                    const PlayTarget judged = JudgePlayTarget(target, job->Stop);
                    job->Verdict.Ok = judged.Ok;
                    job->Verdict.Stream = judged.Stream;
                    job->Verdict.Target = judged.Target;
                    job->Verdict.Failure = judged.Failure;
                    std::lock_guard lock(job->Mutex);
                    job->Finished = true;
                    job->Done.notify_all();
                }).detach();
            } catch (const std::system_error&) {
                job->Verdict.Target = target;
                job->Verdict.Failure = "no thread could be started to open it";
                job->Finished = true;
            }
            std::unique_lock lock(job->Mutex);
            if (!job->Done.wait_for(lock, std::chrono::milliseconds(kOpenLimitMs),
                                    [&] { return job->Finished; })) {
                job->Stop = true; // a station still connecting gives up within 200 ms
                OpenVerdict late;
                late.Id = job->Verdict.Id;
                late.Target = target;
                late.Stream = HasStreamScheme(target);
                late.Late = true;
                late.Failure = NativePath(target) + " did not answer within " +
                               std::to_string(kOpenLimitMs / 1000) + " s";
                lock.unlock();
                Deliver(shared, std::move(late));
                return;
            }
            OpenVerdict verdict = job->Verdict;
            lock.unlock();
            Deliver(shared, std::move(verdict));
        }).detach();
    } catch (const std::system_error&) {
        OpenVerdict refused;
        refused.Id = id;
        refused.Target = target;
        refused.Failure = "no thread could be started to open it";
        Deliver(shared_, std::move(refused));
    }
    return id;
}

std::vector<OpenVerdict> OpenRequests::Take() {
    std::lock_guard lock(shared_->Mutex);
    return std::exchange(shared_->Verdicts, {});
}

} // namespace zeplo
