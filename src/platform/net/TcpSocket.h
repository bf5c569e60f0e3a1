#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zeplo {

// What a bounded wait on a socket came to.
enum class SocketWait {
    Ready,   // the socket can be used for what was waited for
    Timeout, // nothing happened within the time given
    Failed,  // the connection failed or broke
};

// One TCP connection in non-blocking mode, so that every wait is a bounded poll and a stop request is
// seen between two of them. Not thread-safe: one thread uses it at a time.
class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host (a numeric address, else a name; the first address is taken), creates a
    // non-blocking socket and starts connecting. False when the host is unknown or no socket could be
    // made; the connection itself completes through WaitConnected.
    bool StartConnect(const std::string& host, uint16_t port);
    // Ready once connected; Failed when the peer refused or the attempt broke.
    SocketWait WaitConnected(uint32_t timeoutMs);
    SocketWait WaitReadable(uint32_t timeoutMs);

    // Sends the whole text, waiting for room and giving up after timeoutMs
    // in total. False on any error (a closed peer included: it never raises SIGPIPE).
    bool SendAll(const void* data, size_t size, uint32_t timeoutMs);
    // Bytes received (> 0), 0 when the peer closed the connection in order, -1 on an error, -2 when
    // nothing is waiting.
    int64_t Receive(void* buffer, size_t capacity);

    // Shuts the connection down in both directions and closes it; harmless when closed.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace zeplo
