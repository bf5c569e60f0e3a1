#pragma once
#include <cstdint>
#include <string_view>

namespace zeplo {

// One open file over POSIX, addressed by a wide path. Failures are return values; errno tells why.
// Move-only; the descriptor is closed with the object.
class File {
public:
    enum class Origin : int32_t { Begin = 0, Current = 1, End = 2 };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file for reading.
    bool OpenRead(std::u16string_view path);
    // Opens for writing, creating the file (mode 0666 less the umask) or emptying an existing one.
    bool OpenWrite(std::u16string_view path);
    // Opens for writing under an exclusive advisory lock held until Close, and empties the file only
    // once the lock is ours: false, with the file untouched, while another process holds it.
    bool OpenWriteLocked(std::u16string_view path);
    bool IsOpen() const { return fd_ >= 0; }
    // Closes; false when the system reports a failed close (data may not have reached the disk).
    bool Close();

    // One system read of up to count bytes; true with bytesRead 0 at the end of the file.
    bool Read(void* buffer, uint32_t count, uint32_t* bytesRead);
    // Reads until count bytes are in or the file ends; bytesRead says how many came.
    bool ReadFull(void* buffer, uint32_t count, uint32_t* bytesRead);
    // Writes all count bytes (retrying short writes); false when any could not be written.
    bool Write(const void* buffer, uint32_t count);
    // The new position, or -1 when no file is open or the move fails.
    int64_t Seek(int64_t distance, Origin origin);
    // The size in bytes, or -1 when no file is open.
    int64_t Size() const;
    // Waits until the written data is on the disk.
    bool Sync();
    // Tells the system that reads will jump about the file, so read-ahead would be wasted.
    void AdviseRandomAccess();

    int Descriptor() const { return fd_; }

private:
    bool Open(std::u16string_view path, int flags);

    int fd_ = -1;
};

} // namespace zeplo
