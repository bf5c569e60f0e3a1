/*
 * Passes small messages between programs of one user over Unix datagram sockets, each a file named
 * after its window. A sender puts a fixed header and the text into one datagram, and errno tells a
 * missing owner from a failed send. A listener claims the name under a lock file, sending a
 * greeting to find a live owner, then starts a thread that checks each datagram, filters it and
 * posts it to the window's queue. Claim must come before Start, and Close ends the thread before
 * it removes the socket.
 */
#include "platform/ipc/MessageSocket.h"

#include "platform/files/Path.h"
#include "platform/system/UserFolders.h"
#include "platform/thread/Event.h"
#include "platform/thread/Thread.h"
#include "platform/window/MessageQueue.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zeplo {
namespace {

// A blocked receiver must not hang a sender (a script, a second start) for longer than this.
constexpr int kSendTimeoutMs = 1000;
// The receiver posts only while fewer than this many messages wait in the window's queue, and looks
// for a stop this often while it waits.
constexpr size_t kMostWaitingPosts = 256;
constexpr uint32_t kRoomCheckMs = 100;

// Writes the lowest byte first whatever the machine's byte order: 0x0102 in 4 bytes gives 02 01 00
// 00. Bits beyond the given size are cut off.
void PutLittleEndian(uint8_t* out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetLittleEndian(const uint8_t* in, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    }
    return value;
}

// The folder must be a real directory of ours that nobody else can enter; one we own with a
// looser mode is tightened, anything else is refused rather than trusted.
bool EnsurePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // lstat does not follow a link, so a link to a directory fails S_ISDIR here, where stat would
    // have accepted it.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        return false;
    }
    // The mask picks the group and other bits: 0755 leaves 0055 and is tightened, 0700 leaves 0
    // and is kept.
    if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The terminating NUL has to fit too, so a path as long as sun_path is refused rather than cut
    // to another name.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string SocketPath(const std::string& folder, const std::string& windowName) {
    return folder + "/" + windowName;
}

// Sends one datagram from a fresh, unnamed socket and waits at most kSendTimeoutMs while the
// receiver's socket is full. Delivered means the kernel has put the whole datagram in the
// receiver's socket, not that its filter took it.
PostResult SendDatagram(const std::string& path, const PostedMessage& message) {
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        return PostResult::Failed;
    }
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return PostResult::Failed;
    }
    timeval timeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    if (message.text.size() > kPostedTextMax) {
        close(fd);
        return PostResult::Failed;
    }
    uint8_t header[kPostedDatagramSize];
    EncodePostedMessage(message, header);
    std::string datagram(reinterpret_cast<const char*>(header), sizeof(header));
    datagram += message.text;
    const ssize_t sent = sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // errno is read before close, which may overwrite it. A timeout leaves EAGAIN, which ends as
    // Failed and not as NoWindow, so Claim does not take the name of a busy owner.
    const int error = errno;
    close(fd);
    if (sent == static_cast<ssize_t>(datagram.size())) {
        return PostResult::Delivered;
    }
    // No file, or a file nobody listens on (left by a crash): no such window runs.
    return error == ENOENT || error == ECONNREFUSED || error == ENOTSOCK ? PostResult::NoWindow
                                                                         : PostResult::Failed;
}

// Holds the per-name lock file for the lifetime of the object (flock, released on close).
class StartLock {
public:
    // Waits in flock until another holder lets go. A file that cannot be opened or locked leaves
    // fd_ at -1, which Held reports. The lock file stays on disk: if it were deleted, two starters
    // could each lock a different file of the same name.
    explicit StartLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~StartLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

} // namespace

void EncodePostedMessage(const PostedMessage& message, uint8_t (&out)[kPostedDatagramSize]) {
    PutLittleEndian(out, message.message, 4);
    PutLittleEndian(out + 4, message.wParam, 8);
    // Negative values survive the cast: -1 becomes eight 0xFF bytes, and DecodePostedMessage casts
    // them back to -1.
    PutLittleEndian(out + 12, static_cast<uint64_t>(message.lParam), 8);
}

PostedMessage DecodePostedMessage(const uint8_t (&in)[kPostedDatagramSize]) {
    return PostedMessage{static_cast<uint32_t>(GetLittleEndian(in, 4)), GetLittleEndian(in + 4, 8),
                         static_cast<int64_t>(GetLittleEndian(in + 12, 8))};
}

bool IsValidWindowName(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    // As '.' is refused, no window's socket can bear the name of another window's ".lock" file.
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string MessageSocketFolder(FolderUse use) {
    // The user's runtime folder, or the private /tmp folder that stands in for it.
    const std::string base = NativePath(RuntimeFolder());
    if (base.empty()) {
        return {};
    }
    const std::string folder = base + "/zeplo";
    if (use == FolderUse::Find) {
        struct stat info {};
        const bool ours =
            lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
        return ours ? folder : std::string();
    }
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

PostResult PostToWindow(const std::string& windowName, const PostedMessage& message) {
    if (!IsValidWindowName(windowName)) {
        return PostResult::Failed;
    }
    // Nobody has ever listened here when the folder does not exist.
    const std::string folder = MessageSocketFolder(FolderUse::Find);
    return folder.empty() ? PostResult::NoWindow : SendDatagram(SocketPath(folder, windowName), message);
}

struct MessageListener::State {
    std::string folder;
    std::string windowName;
    int socketFd = -1;
    int stopFd = -1;
    Thread receiver;
    std::atomic<uint64_t> dropped{0};

    void Receive(MessageQueue& queue, const PostedMessageFilter& filter, const PostedTextReceiver& texts);
    bool Stopping() const;
};

MessageListener::MessageListener() : state_(std::make_unique<State>()) {}

// The thread works on a plain pointer to State, so it has to be joined before state_ is freed.
MessageListener::~MessageListener() {
    Close();
}

ClaimResult MessageListener::Claim(const std::string& windowName, const PostedMessage& greeting) {
    if (state_->socketFd >= 0 || !IsValidWindowName(windowName)) {
        return ClaimResult::Failed;
    }
    const std::string folder = MessageSocketFolder(FolderUse::Create);
    if (folder.empty()) {
        return ClaimResult::Failed;
    }
    const std::string path = SocketPath(folder, windowName);
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        return ClaimResult::Failed;
    }
    // Two copies starting at once must not both find the name free and replace each other's socket.
    const StartLock lock(path + ".lock");
    if (!lock.Held()) {
        return ClaimResult::Failed;
    }
    // The greeting doubles as the test for a live owner, and is sent while the lock is held so
    // that the answer still holds when bind runs.
    switch (SendDatagram(path, greeting)) {
    case PostResult::Delivered:
        return ClaimResult::OtherRunning;
    case PostResult::Failed:
        return ClaimResult::Failed; // perhaps an owner too busy to read: its socket is left alone
    case PostResult::NoWindow:
        break;
    }
    unlink(path.c_str()); // what is left there has nobody listening
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return ClaimResult::Failed;
    }
    // Every datagram then carries the sender's kernel-verified credentials.
    const int on = 1;
    // The mask makes bind create the socket file without group or other access. It belongs to the
    // whole process, so it is put back whether or not bind worked.
    const mode_t oldMask = umask(0077);
    // SO_PASSCRED is set before bind gives the socket its name, so no datagram can be queued
    // without credentials, which Receive would drop.
    const bool bound = setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) == 0 &&
                       bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    umask(oldMask);
    if (!bound) {
        close(fd);
        return ClaimResult::Failed;
    }
    state_->folder = folder;
    state_->windowName = windowName;
    state_->socketFd = fd;
    return ClaimResult::Claimed;
}

// Needs an earlier Claim and no running thread. The queue is kept by reference, so it must outlive
// the thread, which Close joins.
bool MessageListener::Start(MessageQueue& queue, PostedMessageFilter filter, PostedTextReceiver texts) {
    if (state_->socketFd < 0 || state_->receiver.Started()) {
        return false;
    }
    state_->stopFd = eventfd(0, EFD_CLOEXEC);
    if (state_->stopFd < 0) {
        return false;
    }
    State* state = state_.get();
    return state_->receiver.Start([state, &queue, filter = std::move(filter), texts = std::move(texts)] {
        state->Receive(queue, filter, texts);
        return 0u;
    });
}

bool MessageListener::State::Stopping() const {
    pollfd stop{stopFd, POLLIN, 0};
    // A timeout of 0 only looks. The eventfd's counter is not read back, so once Close has written
    // to it, it stays readable for both this check and the poll in Receive.
    return poll(&stop, 1, 0) > 0;
}

void MessageListener::State::Receive(MessageQueue& queue, const PostedMessageFilter& filter,
                                     const PostedTextReceiver& texts) {
    for (;;) {
        // A flood waits in the socket, where the kernel makes its senders wait in turn, rather than
        // piling up in the window's queue ahead of its input.
        while (!queue.WaitForRoom(kMostWaitingPosts, kRoomCheckMs)) {
            if (Stopping()) {
                return;
            }
        }
        pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        // One byte more than the longest message, so a longer datagram shows as too long rather
        // than cut to fit.
        uint8_t buffer[kPostedDatagramSize + kPostedTextMax + 1];
        alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(ucred))];
        iovec part{buffer, sizeof(buffer)};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        // MSG_DONTWAIT keeps the thread from hanging here, out of reach of stopFd, if poll
        // reported a datagram that is gone by now; EAGAIN then goes back to the loop's start.
        const ssize_t length = recvmsg(socketFd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (length < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        const ucred* sender = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
                sender = reinterpret_cast<const ucred*>(CMSG_DATA(c));
            }
        }
        const bool sameUser = sender != nullptr && sender->uid == geteuid();
        // With 20 header bytes and up to 4096 of text, lengths 20 to 4116 pass. A longer datagram
        // fills the buffer with 4117 bytes and fails, as does one of 19.
        const bool wellFormed = length >= static_cast<ssize_t>(kPostedDatagramSize) &&
                                length <= static_cast<ssize_t>(kPostedDatagramSize + kPostedTextMax) &&
                                (header.msg_flags & MSG_TRUNC) == 0;
        if (!sameUser || !wellFormed) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        uint8_t datagram[kPostedDatagramSize];
        std::memcpy(datagram, buffer, sizeof(datagram));
        PostedMessage message = DecodePostedMessage(datagram);
        // 25 bytes received leave 25 - 20 = 5 bytes of text; the length check above keeps the
        // subtraction from going below zero.
        message.text.assign(reinterpret_cast<const char*>(buffer) + kPostedDatagramSize,
                            static_cast<size_t>(length) - kPostedDatagramSize);
        if (!filter(message) || (!message.text.empty() && !texts)) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (!message.text.empty()) {
            texts(message);
        }
        queue.Post(message.message, message.wParam, message.lParam);
    }
}

// Can be called more than once, as each descriptor is set to -1 after closing. It waits for the
// thread, so a call from the filter or the text receiver would wait for itself.
void MessageListener::Close() {
    State& state = *state_;
    if (state.receiver.Started()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(state.stopFd, &one, sizeof(one));
        state.receiver.Join(kWaitInfinite);
    }
    if (state.stopFd >= 0) {
        close(state.stopFd);
        state.stopFd = -1;
    }
    if (state.socketFd >= 0) {
        const std::string path = SocketPath(state.folder, state.windowName);
        // The lock keeps a starter from testing or binding the name between unlink and close. It
        // is let go at the end of this block, after the socket is closed.
        const StartLock lock(path + ".lock");
        unlink(path.c_str());
        close(state.socketFd);
        state.socketFd = -1;
    }
}

uint64_t MessageListener::DroppedCount() const {
    return state_->dropped.load(std::memory_order_relaxed);
}

} // namespace zeplo
