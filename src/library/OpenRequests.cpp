#include "library/OpenRequests.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/EngineApi.h"
#include "input/StreamConnect.h"
#include "input/StreamPlaylist.h"
#include "input/StreamReader.h"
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

// A station answers: it connects and sends audio (through its redirects and lists). The connection
// is closed again; the engine makes its own.
bool StationAnswers(const std::u16string& url, const std::atomic<bool>& stop, std::string& failure) {
    StreamUrl parsed;
    if (!ParseUserStreamUrl(url, parsed)) {
        failure = "not an http:// or https:// URL";
        return false;
    }
    if (url.size() >= static_cast<size_t>(kStreamTextChars)) {
        failure = "the URL is longer than " + std::to_string(kStreamTextChars - 1) + " characters";
        return false;
    }
    TcpSocket socket;
    StreamConnector connector(socket, stop, {false, {}, DefaultStreamUserAgent()});
    StreamConnection connection;
    if (!connector.Connect(parsed, connection)) {
        failure = connector.FailureText();
        return false;
    }
    socket.Close();
    return true;
}

bool FilePlays(const std::u16string& path, std::string& failure) {
    // An engine of the worker's own: the interface's engines are the interface thread's.
    PlayerEngine* engine = PlayerEngineCreate();
    const bool plays = PlayerEngineIsSupportedFile(engine, path) != 0;
    PlayerEngineDestroy(engine);
    if (!plays) {
        failure = "not music Zeplo plays: " + NativePath(path);
    }
    return plays;
}

void Judge(Job& job, const std::u16string& target) {
    OpenVerdict& verdict = job.Verdict;
    std::string failure;
    if (HasStreamScheme(target)) {
        verdict.Stream = true;
        verdict.Target = target;
        verdict.Ok = StationAnswers(target, job.Stop, failure);
    } else if (HasPlaylistExtension(target)) {
        std::vector<std::u16string> entries;
        if (!ReadPlaylistFile(target, entries)) {
            failure = "the play list " + NativePath(target) + " cannot be read";
        } else if (entries.empty()) {
            failure = "the play list " + NativePath(target) + " names nothing to play";
        }
        for (const std::u16string& entry : entries) {
            if (job.Stop.load()) {
                break;
            }
            verdict.Stream = HasStreamScheme(entry);
            verdict.Target = entry;
            verdict.Ok =
                verdict.Stream ? StationAnswers(entry, job.Stop, failure) : FilePlays(entry, failure);
            if (verdict.Ok) {
                break;
            }
        }
        if (!verdict.Ok && !entries.empty()) {
            failure = "nothing of the play list " + NativePath(target) + " plays (" + failure + ")";
        }
    } else {
        verdict.Target = target;
        verdict.Ok = FilePlays(target, failure);
    }
    verdict.Failure = verdict.Ok ? std::string() : failure;
}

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
                    Judge(*job, target);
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
