/*
 * Wraps one POSIX descriptor so that failures come back as return values with errno set. The
 * public open calls go through the private Open, which converts and checks the path, and the other
 * calls test fd_ first, where -1 means no file is open. Read, Write and Seek share the kernel's
 * file position, so each transfer continues where the last one stopped.
 */
#include "platform/files/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/files/Path.h"

namespace zeplo {

File::~File() {
    Close();
}

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool File::Open(std::u16string_view path, int flags) {
    // Overwriting fd_ would leak the descriptor it holds, so a second open is refused until Close.
    if (fd_ >= 0) {
        errno = EBUSY;
        return false;
    }
    const std::string native = NativePath(path);
    // The kernel would read a name with a NUL in it as a shorter one: a different file.
    if (native.empty() || native.find('\0') != std::string::npos) {
        errno = ENOENT;
        return false;
    }
    do {
        // O_CLOEXEC keeps the descriptor out of programs started with exec; the mode counts only
        // when O_CREAT makes a new file.
        fd_ = open(native.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool File::OpenRead(std::u16string_view path) {
    return Open(path, O_RDONLY);
}

bool File::OpenWrite(std::u16string_view path) {
    return Open(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool File::OpenWriteLocked(std::u16string_view path) {
    // O_TRUNC is left out because it would empty the file before the lock is tried; ftruncate does
    // that once flock has succeeded.
    if (!Open(path, O_WRONLY | O_CREAT)) {
        return false;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd_, 0) != 0) {
        const int error = errno; // EWOULDBLOCK tells the caller someone else holds it
        Close();
        errno = error;
        return false;
    }
    return true;
}

bool File::Close() {
    if (fd_ < 0) {
        return true;
    }
    // On Linux the descriptor is gone after close even when it reports EINTR: never retry.
    const int result = close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR;
}

bool File::Read(void* buffer, uint32_t count, uint32_t* bytesRead) {
    *bytesRead = 0;
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    ssize_t got;
    do {
        got = read(fd_, buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return false;
    }
    *bytesRead = static_cast<uint32_t>(got);
    return true;
}

bool File::ReadFull(void* buffer, uint32_t count, uint32_t* bytesRead) {
    *bytesRead = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // A short read is not yet the end: if 10 bytes are asked for and 6 come, the next call asks
    // for 4. On failure bytesRead still counts what arrived before it.
    while (*bytesRead < count) {
        uint32_t got = 0;
        if (!Read(bytes + *bytesRead, count - *bytesRead, &got)) {
            return false;
        }
        if (got == 0) {
            break;
        }
        *bytesRead += got;
    }
    return true;
}

bool File::Write(const void* buffer, uint32_t count) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t put = write(fd_, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Advancing by what was accepted makes the next write start at the first unwritten byte.
        // After a later failure, the earlier bytes stay in the file.
        done += static_cast<uint32_t>(put);
    }
    return true;
}

int64_t File::Seek(int64_t distance, Origin origin) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
    return lseek(fd_, distance, whence);
}

int64_t File::Size() const {
    struct stat info {};
    // Asking fstat leaves the file position alone, unlike seeking to the end.
    if (fd_ < 0 || fstat(fd_, &info) != 0) {
        return -1;
    }
    return info.st_size;
}

void File::AdviseRandomAccess() {
    if (fd_ >= 0) {
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM); // only advice: a refusal changes nothing
    }
}

bool File::Sync() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    int result;
    do {
        result = fsync(fd_);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace zeplo
