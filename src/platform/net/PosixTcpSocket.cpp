/*
 * Carries one TCP connection over a non-blocking POSIX socket, with TLS optionally layered on the
 * same descriptor. A caller goes from StartConnect to WaitConnected, then for TLS through StartTls
 * and ContinueTls until that is Ready, and only then sends and receives. Whether tls_ is set
 * decides if bytes pass through the channel or straight to the socket. A negative fd_ means
 * closed, and Close returns to that state, so the object can connect again.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/TcpSocket.h"
#include "platform/net/TlsChannel.h"
#include "platform/thread/Tick.h"

namespace zeplo {
namespace {

SocketWait PollFor(int fd, short events, uint32_t timeoutMs) {
    pollfd entry{fd, events, 0};
    int result;
    do {
        result = ::poll(&entry, 1, static_cast<int>(timeoutMs));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return SocketWait::Failed;
    }
    if (result == 0) {
        return SocketWait::Timeout;
    }
    // A hang-up with bytes still queued is readable: the receive reports the orderly close after them.
    if ((entry.revents & events) != 0) {
        return SocketWait::Ready;
    }
    // Poll reports errors and hang-ups unasked; without a requested event beside them the socket
    // is of no use.
    return SocketWait::Failed;
}

SocketWait PollForStep(int fd, TlsStep step, uint32_t timeoutMs) {
    return PollFor(fd, step == TlsStep::WantWrite ? POLLOUT : POLLIN, timeoutMs);
}

} // namespace

TcpSocket::TcpSocket() = default;

TcpSocket::~TcpSocket() {
    Close();
}

bool TcpSocket::StartConnect(const std::string& host, uint16_t port) {
    // Reusing an open object would otherwise leak its descriptor and keep the old TLS session.
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    fd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    bool started = false;
    if (fd_ >= 0) {
        int result = ::connect(fd_, found->ai_addr, found->ai_addrlen);
        // A non-blocking connect normally stops at EINPROGRESS. errno is read here, before
        // freeaddrinfo or another call can change it.
        started = result == 0 || errno == EINPROGRESS;
    }
    ::freeaddrinfo(found);
    if (!started) {
        Close();
    }
    return started;
}

SocketWait TcpSocket::WaitConnected(uint32_t timeoutMs) {
    if (fd_ < 0) {
        return SocketWait::Failed;
    }
    SocketWait wait = PollFor(fd_, POLLOUT, timeoutMs);
    if (wait != SocketWait::Ready) {
        return wait;
    }
    int error = 0;
    socklen_t size = sizeof(error);
    // A failed attempt also makes the socket writable, so only SO_ERROR tells a connection from a
    // refusal.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return SocketWait::Failed;
    }
    return SocketWait::Ready;
}

SocketWait TcpSocket::WaitReadable(uint32_t timeoutMs) {
    if (fd_ < 0) {
        return SocketWait::Failed;
    }
    // Bytes the TLS layer has already taken off the socket no longer wake poll, which could wait
    // out the timeout with data at hand.
    if (tls_ != nullptr && tls_->HasPending()) {
        return SocketWait::Ready;
    }
    return PollFor(fd_, POLLIN, timeoutMs);
}

bool TcpSocket::StartTls(const std::string& serverName) {
    tlsError_.clear();
    if (fd_ < 0) {
        tlsError_ = "not connected";
        return false;
    }
    // On failure tls_ stays null while the socket stays open, and SendAll would then write in the
    // clear, so the caller must stop here.
    tls_ = CreateTlsChannel(fd_, serverName, tlsError_);
    return tls_ != nullptr;
}

SocketWait TcpSocket::ContinueTls(uint32_t timeoutMs) {
    if (fd_ < 0 || tls_ == nullptr) {
        return SocketWait::Failed;
    }
    const uint32_t start = TickCount();
    for (;;) {
        const TlsStep step = tls_->Handshake();
        if (step == TlsStep::Done) {
            return SocketWait::Ready;
        }
        if (step == TlsStep::Failed) {
            tlsError_ = tls_->Error();
            return SocketWait::Failed;
        }
        // Unsigned subtraction survives a wrap of the counter: from 4294967290 to 10 gives 16.
        // With a timeout of 500 and 200 spent, the next poll gets 300.
        const uint32_t spent = TickCount() - start;
        // Checked after a handshake step, so even a zero timeout makes progress. The session is
        // kept on Timeout, and the next call resumes it.
        if (spent >= timeoutMs) {
            return SocketWait::Timeout;
        }
        const SocketWait wait = PollForStep(fd_, step, timeoutMs - spent);
        if (wait == SocketWait::Failed) {
            tlsError_ = "the server closed the connection during the TLS handshake";
            return wait;
        }
        if (wait == SocketWait::Timeout) {
            return wait;
        }
    }
}

bool TcpSocket::SendAll(const void* data, size_t size, uint32_t timeoutMs) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t start = TickCount();
    while (fd_ >= 0 && size > 0) {
        int64_t sent = 0;
        if (tls_ != nullptr) {
            sent = tls_->Send(bytes, size);
        } else {
            do {
                sent = ::send(fd_, bytes, size, MSG_NOSIGNAL);
            } while (sent < 0 && errno == EINTR);
            if (sent < 0) {
                // The same codes as the TLS channel's Send, so the handling below serves both
                // paths.
                sent = errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
            }
        }
        if (sent > 0) {
            // A send may take only part: of 1000 bytes with 600 taken, the next round offers the
            // last 400.
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent == -2) {
            uint32_t spent = TickCount() - start;
            // TLS may need to read before it can send on; either readiness lets it try again.
            const short events = tls_ != nullptr ? POLLOUT | POLLIN : POLLOUT;
            if (spent >= timeoutMs || PollFor(fd_, events, timeoutMs - spent) != SocketWait::Ready) {
                return false;
            }
            // bytes and size are unchanged here, as GnuTLS expects an interrupted record to be
            // retried with the same data.
            continue;
        }
        return false;
    }
    return fd_ >= 0;
}

int64_t TcpSocket::Receive(void* buffer, size_t capacity) {
    if (fd_ < 0) {
        return -1;
    }
    if (tls_ != nullptr) {
        return tls_->Receive(buffer, capacity);
    }
    ssize_t got;
    do {
        got = ::recv(fd_, buffer, capacity, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
    }
    return got;
}

void TcpSocket::Close() {
    if (fd_ < 0) {
        return;
    }
    if (tls_ != nullptr) {
        // The TLS goodbye travels over the descriptor, so it must come before shutdown and close.
        tls_->Close();
        tls_.reset();
    }
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
}

} // namespace zeplo
