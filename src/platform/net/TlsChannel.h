#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

// What one non-blocking step of a TLS session came to.
enum class TlsStep {
    Done,      // finished: the handshake is complete, or the bytes moved
    WantRead,  // it waits for the socket to become readable
    WantWrite, // it waits for room to send
    Failed,    // the session cannot go on; Error says why
};

// Transport-layer security over a connected, non-blocking socket: the server's certificate is
// checked against the system's certificates (or those of the file $SSL_CERT_FILE names, as for other
// TLS clients) and against the host name, during the handshake. Not thread-safe.
class TlsChannel {
public:
    virtual ~TlsChannel() = default;
    virtual TlsStep Handshake() = 0;
    // Bytes received (> 0), 0 when the peer closed the session, -1 on an error, -2 when nothing waits.
    virtual int64_t Receive(void* buffer, size_t capacity) = 0;
    // Bytes sent (> 0), -1 on an error, -2 when there is no room yet (call again with the same bytes).
    virtual int64_t Send(const void* data, size_t size) = 0;
    // Decrypted bytes already held, which no poll of the socket would announce.
    virtual bool HasPending() = 0;
    // Announces the end to the peer without waiting for its answer.
    virtual void Close() = 0;
    virtual const std::string& Error() const = 0;
};

// A client session for serverName (a name or a numeric address) on the socket fd, which stays the
// caller's. Null, with error filled, when no session can be made.
std::unique_ptr<TlsChannel> CreateTlsChannel(int fd, const std::string& serverName, std::string& error);

} // namespace zeplo
