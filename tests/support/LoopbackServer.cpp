/*
 * Plays a scripted TCP peer on the loopback interface. The constructor binds, listens and starts a
 * thread; Serve then takes one connection at a time, may read and record the request head, runs
 * the script on the connection and closes it. Reads and pauses are cut into short slices so that
 * the stop flag, raised by the destructor and shared by reference with the connection, is noticed
 * between them. LoopbackExchange uses the same connection class from the client side.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace zeplo::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait for ever".
int Remaining(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Also true when the peer has hung up, so the recv that follows reports the end. An interrupted or
// failed poll counts as not readable, and the callers' loops try again.
bool WaitReadable(int fd, int ms) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) > 0;
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

std::string LoopbackConnection::ReadRequest(uint32_t timeoutMs) {
    std::string head;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (head.find("\r\n\r\n") == std::string::npos && !stopping_.load()) {
        if (!WaitReadable(fd_, std::min(Remaining(deadline), 50))) {
            if (Remaining(deadline) == 0) {
                return "";
            }
            continue;
        }
        // One byte at a time, so that nothing after the blank line is taken: a request body stays
        // in the socket for the script to read.
        char c;
        if (::recv(fd_, &c, 1, 0) != 1) {
            return "";
        }
        head += c;
    }
    return head;
}

std::string LoopbackConnection::ReadUntilClosed(uint32_t timeoutMs) {
    std::string all;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Remaining(deadline) > 0 && !stopping_.load()) {
        if (!WaitReadable(fd_, std::min(Remaining(deadline), 50))) {
            continue;
        }
        char buffer[4096];
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // Zero is the peer's orderly close, a negative result an error such as a reset; what came
        // before either is still returned.
        if (got <= 0) {
            break;
        }
        all.append(buffer, static_cast<size_t>(got));
    }
    return all;
}

bool LoopbackConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; a SIGPIPE would end the test
        // process. The kernel may take part of the bytes, hence the loop.
        ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

void LoopbackConnection::Pause(uint32_t ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_.load() && Remaining(deadline) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(Remaining(deadline), 20)));
    }
}

LoopbackServer::LoopbackServer(Script script, bool readRequest)
    : script_(std::move(script)), readRequest_(readRequest) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose; getsockname then overwrites the address with the real port.
    // If a step fails, Port() stays 0 and no thread runs.
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket already listens and port_ is set: a client may connect as soon
    // as the constructor returns.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    // The order matters: the flag ends Serve's loop, the join waits for a running script, and the
    // socket Serve polls is closed after that.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

std::string LoopbackServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::Serve() {
    while (!stopping_.load()) {
        if (!WaitReadable(listenFd_, 50)) {
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        connections_.fetch_add(1);
        LoopbackConnection connection(fd, stopping_);
        std::string request;
        if (readRequest_) {
            request = connection.ReadRequest();
            // The lock ends with this block, so Requests() can be called while the script runs. A
            // head that timed out is recorded too, as an empty string.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        script_(connection, request);
        // A reset asked for is a close with nothing sent after: a shutdown would send the orderly end.
        if (!connection.ResetAsked()) {
            ::shutdown(fd, SHUT_RDWR);
        }
        ::close(fd);
    }
}

void LoopbackConnection::Reset() {
    // Lingering for zero seconds makes the later close drop unsent data and send a reset. Serve
    // checks reset_ to leave out its shutdown.
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    reset_ = true;
}

std::string LoopbackExchange(uint16_t port, std::string_view text, uint32_t timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    std::string answer;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // A client has no server that could stop it, so the flag stays false and the timeout alone
        // bounds the read.
        std::atomic<bool> never{false};
        LoopbackConnection connection(fd, never);
        if (connection.Send(text)) {
            answer = connection.ReadUntilClosed(timeoutMs);
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return answer;
}

uint16_t FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

} // namespace zeplo::test
