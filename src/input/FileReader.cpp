/*
 * Puts one lock around opening, closing, seeking and reading a single file, and turns the file
 * layer's negative results into NoPosition or a size of 0.
 */
#include "input/FileReader.h"

namespace zeplo {

FileReader::~FileReader() {
    Close();
}

bool FileReader::Open(const std::u16string& path) {
    CountedLockGuard guard(Lock);
    // A second Open on an open reader is refused and leaves the current file as it is.
    if (file_.IsOpen() || !file_.OpenRead(path)) {
        return false;
    }
    // Frame searches and seeks jump about the file.
    file_.AdviseRandomAccess();
    return true;
}

void FileReader::Close() {
    CountedLockGuard guard(Lock);
    if (file_.IsOpen()) {
        file_.Close(); // read-only: a failed close loses nothing
    }
}

bool FileReader::IsOpen() {
    CountedLockGuard guard(Lock);
    return file_.IsOpen();
}

uint64_t FileReader::Seek(int64_t distance, SeekOrigin origin) {
    CountedLockGuard guard(Lock);
    if (!file_.IsOpen()) {
        return NoPosition;
    }
    // The number passes through the cast unchanged, so SeekOrigin and File::Origin must agree on
    // their values.
    const int64_t position = file_.Seek(distance, static_cast<File::Origin>(origin));
    return position < 0 ? NoPosition : static_cast<uint64_t>(position);
}

bool FileReader::Read(void* buffer, uint32_t count, uint32_t* bytesRead) {
    *bytesRead = 0;
    CountedLockGuard guard(Lock);
    return file_.IsOpen() && file_.Read(buffer, count, bytesRead);
}

uint64_t FileReader::GetSize() const {
    const int64_t size = file_.Size();
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

} // namespace zeplo
