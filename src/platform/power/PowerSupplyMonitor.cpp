/*
 * Watches the kernel's uevents on a thread of its own and reports the power supply status after
 * each relevant one. Start opens the netlink socket and passes it to StartOnSocket, which stores
 * the shared state and launches Listen. Listen waits on the socket and on an eventfd; Stop signals
 * the eventfd, joins the thread and only then closes both descriptors.
 */
#include "platform/power/PowerSupplyMonitor.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zeplo {

namespace {

// The kernel's uevents go to netlink multicast group 1; udev's re-broadcasts use other groups.
constexpr uint32_t kKernelUeventGroup = 1;
// Uevents are at most a page or two; a larger datagram is cut by the kernel and skipped here.
constexpr size_t kDatagramCapacity = 8192;

int OpenKernelUeventSocket() {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelUeventGroup;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Here start sits on the NUL before a field. In "change@/x", NUL, "SUBSYSTEM=power_supply" it is
// 9, so the field begins at 10. A last field without a closing NUL runs to the end of the
// datagram, and the loop then ends because start becomes npos.
bool IsPowerSupplyUevent(std::string_view datagram) {
    // The header "ACTION@DEVPATH" is followed by the fields; only SUBSYSTEM decides.
    size_t start = datagram.find('\0');
    while (start != std::string_view::npos && start + 1 < datagram.size()) {
        const size_t end = datagram.find('\0', start + 1);
        const std::string_view field = datagram.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        if (field == "SUBSYSTEM=power_supply") {
            return true;
        }
        start = end;
    }
    return false;
}

PowerSupplyMonitor::~PowerSupplyMonitor() {
    Stop();
}

bool PowerSupplyMonitor::Start(Callback callback, const std::string& root) {
    if (Running()) {
        return false;
    }
    const int fd = OpenKernelUeventSocket();
    return fd >= 0 && StartOnSocket(fd, std::move(callback), root);
}

bool PowerSupplyMonitor::StartOnSocket(int socket, Callback callback, const std::string& root) {
    if (Running() || socket < 0) {
        if (socket >= 0) {
            // Ownership passes to the monitor even when it refuses to start, so the caller must
            // not close the socket after a false result.
            close(socket);
        }
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        close(socket);
        return false;
    }
    socket_ = socket;
    callback_ = std::move(callback);
    root_ = root;
    // The thread comes last because Listen uses the descriptors, the callback and the root without
    // a lock; they must be set before it runs and stay unchanged until the join.
    thread_ = std::thread([this] { Listen(); });
    return true;
}

void PowerSupplyMonitor::Stop() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!write(stopFd_, &one, sizeof one);
        // Joining before the closes keeps Listen from polling descriptors that are closed or
        // already reused. It also means Stop must be called from a thread other than the monitor's
        // own.
        thread_.join();
    }
    if (socket_ >= 0) {
        close(socket_);
    }
    if (stopFd_ >= 0) {
        close(stopFd_);
    }
    socket_ = stopFd_ = -1;
}

void PowerSupplyMonitor::Listen() {
    std::string datagram(kDatagramCapacity, '\0');
    for (;;) {
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {socket_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        // The stop signal is checked first, so a steady stream of uevents cannot delay the end.
        if (fds[0].revents != 0) {
            return;
        }
        // While data is still readable the loop goes on and drains it, even if an error or hang-up
        // is flagged too.
        if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[1].revents & POLLIN)) {
            return;
        }
        sockaddr_nl sender{};
        iovec part{datagram.data(), datagram.size()};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t length = recvmsg(socket_, &header, MSG_DONTWAIT);
        if (length <= 0 || (header.msg_flags & MSG_TRUNC)) {
            continue;
        }
        // On the netlink socket only the kernel (port 0) may speak; any other sender is forged.
        if (header.msg_namelen >= sizeof(sa_family_t) && sender.nl_family == AF_NETLINK &&
            sender.nl_pid != 0) {
            continue;
        }
        if (IsPowerSupplyUevent(std::string_view(datagram.data(), static_cast<size_t>(length)))) {
            callback_(ReadPowerSupply(root_));
        }
    }
}

} // namespace zeplo
