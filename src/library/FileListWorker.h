#pragma once
#include "platform/thread/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace zeplo {

// The thread that renders the file list's row labels in the background, and the "ThreadStart" and
// "ThreadStop" events that drive it.
//
// A pass request sets "ThreadStart" and the worker resets it only when the pass begins, so a request
// made while a pass runs is never lost: the worker runs another pass for it. The interface thread
// rebuilds the list only inside a Hold, which aborts a running pass, waits for it to end and keeps
// new passes from starting until the Hold ends.
class FileListWorker {
public:
    // One pass over the file list. It must stop as soon as it finds drawAbort set after a label.
    using PassBody = std::function<void(const std::atomic<int32_t>& drawAbort)>;

    explicit FileListWorker(std::atomic<int32_t>& drawAbort);
    ~FileListWorker();
    FileListWorker(const FileListWorker&) = delete;
    FileListWorker& operator=(const FileListWorker&) = delete;

    // False when the thread cannot be created.
    bool Start(PassBody body);
    bool Started() const;
    void RequestPass();
    // Aborts any pass, asks the thread to end and waits up to timeoutMs; a thread that does not end
    // in time is abandoned with its state kept alive. True when it ended.
    bool Stop(uint32_t timeoutMs);
    // Passes completed or aborted so far.
    uint64_t PassCount() const;

    Event& StartEvent();
    Event& StopEvent();

    class Hold {
    public:
        explicit Hold(FileListWorker& worker);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        FileListWorker& worker_;
    };

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zeplo
