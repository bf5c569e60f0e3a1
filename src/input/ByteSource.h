#pragma once
#include <cstdint>

#include "platform/thread/CountedLock.h"

namespace zeplo {

// The 64-bit result that means "no position".
inline constexpr uint64_t NoPosition = 0x7FFFFFFFFFFFFFFFull;

enum class SeekOrigin : int32_t {
    Begin = 0,
    Current = 1,
    End = 2,
};

// Where a format module's bytes come from: a local file (FileReader) or, next, a network stream. A
// source that cannot move answers every Seek with NoPosition.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Up to count bytes. False on an error (errno tells which for a file); true with bytesRead 0 at
    // the end of the data.
    virtual bool Read(void* buffer, uint32_t count, uint32_t* bytesRead) = 0;
    // The new position, or NoPosition when the source cannot move there.
    virtual uint64_t Seek(int64_t distance, SeekOrigin origin) = 0;
    // The size of the whole source, 0 when it is not known.
    virtual uint64_t GetSize() const = 0;
    // Held by a sequence of calls that must not interleave with another thread's (a frame search);
    // recursive, so the calls inside may take it again.
    virtual CountedLock& SequenceLock() = 0;
};

} // namespace zeplo
