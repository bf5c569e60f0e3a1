#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

// What a bounded wait on a socket came to.
enum class SocketWait {
    Ready,   // the socket can be used for what was waited for
    Timeout, // nothing happened within the time given
    Failed,  // the connection failed or broke
};

class TlsChannel;

// One TCP connection in non-blocking mode, so that every wait is a bounded poll and a stop request is
// seen between two of them; once StartTls has been called, everything sent and received goes through
// TLS. Not thread-safe: one thread uses it at a time.
class TcpSocket {
public:
    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host (a numeric address, else a name; the first address is taken), creates a
    // non-blocking socket and starts connecting. False when the host is unknown or no socket could be
    // made; the connection itself completes through WaitConnected.
    bool StartConnect(const std::string& host, uint16_t port);
    // Ready once connected; Failed when the peer refused or the attempt broke.
    SocketWait WaitConnected(uint32_t timeoutMs);
    // Ready also when TLS holds received bytes the socket no longer announces.
    SocketWait WaitReadable(uint32_t timeoutMs);

    // Begins TLS on the connected socket for serverName, whose certificate must be valid for that name.
    // False, with TlsError, when no session can be made.
    bool StartTls(const std::string& serverName);
    // Runs the handshake on for at most timeoutMs: Ready once the server is verified, Timeout while it
    // goes on, Failed (with TlsError) when it failed or the certificate was refused.
    SocketWait ContinueTls(uint32_t timeoutMs);
    const std::string& TlsError() const { return tlsError_; }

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
    std::unique_ptr<TlsChannel> tls_;
    std::string tlsError_;
};

} // namespace zeplo
