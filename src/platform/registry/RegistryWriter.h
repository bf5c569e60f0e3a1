#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zeplo {

class RegistryStore;

// Writes the stores that closed keys left changed, on a thread of its own, so that the caller (the
// interface thread dragging the volume knob, say) never waits for a disk sync. A store is written once
// no change has come for a short quiet time, or at the latest a little later while changes keep coming,
// so the newest value wins and a crash loses at most a moment of changes. Whatever is left is written
// by FlushNow, which the program calls at exit, and by the destructor at the end of the process.
class RegistryWriter {
public:
    static RegistryWriter& Instance();
    ~RegistryWriter();
    RegistryWriter(const RegistryWriter&) = delete;
    RegistryWriter& operator=(const RegistryWriter&) = delete;

    void Request(RegistryStore& store);
    // Writes every store with changes now, on the calling thread; returns when they are on disk.
    void FlushNow();
    // How long a store waits after its last change, and at most after its first unwritten one.
    void SetDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);

private:
    RegistryWriter() = default;
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<RegistryStore*> pending_;
    std::chrono::steady_clock::time_point firstChange_;
    std::chrono::steady_clock::time_point lastChange_;
    std::chrono::milliseconds quiet_{250};
    std::chrono::milliseconds longest_{2000};
    std::thread thread_;
    bool stopping_ = false;
};

} // namespace zeplo
