#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zeplo::test {

// One accepted connection as a script sees it. Every wait is bounded and ends early when the server
// is being destroyed, so no script can outlive its test.
class LoopbackConnection {
public:
    explicit LoopbackConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // The request head up to its blank line ("" when none came within the time).
    std::string ReadRequest(uint32_t timeoutMs = 5000);
    // Everything the peer sends until it closes (or the time runs out).
    std::string ReadUntilClosed(uint32_t timeoutMs = 5000);
    bool Send(std::string_view bytes);
    // Sleeps, in short steps, unless the server is stopping.
    void Pause(uint32_t ms);
    // The connection ends with a reset instead of an orderly close, as when a server dies.
    void Reset();
    bool ResetAsked() const { return reset_; }
    // The server is being destroyed: a script that loops ends.
    bool Stopping() const { return stopping_.load(); }
    int Fd() const { return fd_; }

private:
    int fd_;
    bool reset_ = false;
    const std::atomic<bool>& stopping_;
};

// A TCP server on 127.0.0.1 at a free port that runs a script for each connection, one connection at a
// time, on a thread of its own. It records each request head it read on the script's behalf.
class LoopbackServer {
public:
    using Script = std::function<void(LoopbackConnection&, const std::string& request)>;
    // The script receives the request head already read; readRequest false hands it the bare connection.
    explicit LoopbackServer(Script script, bool readRequest = true);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string Url(std::string_view path = "/") const;
    std::vector<std::string> Requests() const;
    int Connections() const { return connections_.load(); }

private:
    void Serve();

    Script script_;
    bool readRequest_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// Connects to 127.0.0.1:port, sends text and returns the whole answer (bounded in time).
std::string LoopbackExchange(uint16_t port, std::string_view text, uint32_t timeoutMs = 5000);

// A port that was free a moment ago (for servers started by other programs).
uint16_t FreeLoopbackPort();

} // namespace zeplo::test
