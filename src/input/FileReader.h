#pragma once
#include <cstdint>
#include <string>

#include "input/ByteSource.h"
#include "platform/files/File.h"
#include "platform/thread/CountedLock.h"

namespace zeplo {

// Read-only access to one local file, every operation serialised by Lock so that the decoder thread and
// a seek from the window thread never interleave on the file pointer. No read-ahead: each Read is one
// system read. Lock is public and recursive: a frame-header search holds it across its own Seek and Read
// calls. It is the innermost lock of the engine.
class FileReader final : public ByteSource {
public:
    FileReader() = default;
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens an existing file for reading; false when it cannot be opened or the reader is already open.
    bool Open(const std::u16string& path);
    void Close();
    bool IsOpen();

    // The new position, or NoPosition when no file is open or the move fails (to before the start, say).
    uint64_t Seek(int64_t distance, SeekOrigin origin) override;

    // One system read of up to count bytes. False when no file is open or the system reports an error
    // (errno tells which); true with bytesRead 0 at the end of the file.
    bool Read(void* buffer, uint32_t count, uint32_t* bytesRead) override;

    // The file's size (0 when no file is open). Takes no lock.
    uint64_t GetSize() const override;

    CountedLock& SequenceLock() override { return Lock; }

    CountedLock Lock;

private:
    File file_;
};

} // namespace zeplo
