#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeplo {

// What was asked to play from outside (the remote's OpenUri, a start with a URL or a play list), as
// judged: a file the engine plays, or the station that answered.
struct OpenVerdict {
    uint64_t Id = 0;
    bool Ok = false;
    bool Stream = false;
    std::u16string Target;  // the file, or the station's URL (a list's entry when a list was asked)
    std::string Failure;    // why not, in words for the user
    bool NamesFile = false; // what was asked names a file (neither a folder nor a URL)
    bool Late = false;      // no answer within the bound: nothing is known of what was asked
};

// Judges each request off the interface thread, so that a file whose read blocks (a FIFO, a stalled
// network or FUSE mount, /proc/kmsg) or a station that does not answer never holds the interface. A
// stream must connect and answer with audio (redirects and play lists followed), a file must be one
// the engine plays; a play list file resolves to its first entry that does. Each request has
// kOpenLimitMs: after it the verdict is a failure, and the work still blocked is abandoned, never
// waited for.
class OpenRequests {
public:
    static constexpr uint32_t kOpenLimitMs = 10000;

    // ready runs on a worker thread whenever a verdict waits; it should post a message, nothing more.
    explicit OpenRequests(std::function<void()> ready);
    // Later verdicts go nowhere; work still running is abandoned.
    ~OpenRequests();
    OpenRequests(const OpenRequests&) = delete;
    OpenRequests& operator=(const OpenRequests&) = delete;

    // target: a native path, or an http:// or https:// URL. The id of the request.
    uint64_t Ask(const std::u16string& target);
    // The verdicts reached since the last call.
    std::vector<OpenVerdict> Take();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace zeplo
