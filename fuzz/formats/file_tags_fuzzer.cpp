// The tag readers of every container (ID3v2, FLAC, Ogg, MPEG-4) over a whole file held in memory:
// pictures and texts stay within their bounds and nothing is read outside the file. The readers check
// no Ogg checksums, so mutations of a whole file reach them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "formats/TagVisitor.h"
#include "input/ByteSource.h"
#include "platform/thread/CountedLock.h"

namespace {

class MemorySource final : public zeplo::ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Read(void* buffer, uint32_t count, uint32_t* bytesRead) override {
        const size_t n = std::min<size_t>(count, at_ < size_ ? size_ - at_ : 0);
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        *bytesRead = static_cast<uint32_t>(n);
        return true;
    }
    uint64_t Seek(int64_t distance, zeplo::SeekOrigin origin) override {
        const int64_t base = origin == zeplo::SeekOrigin::Begin     ? 0
                             : origin == zeplo::SeekOrigin::Current ? static_cast<int64_t>(at_)
                                                                    : static_cast<int64_t>(size_);
        if (distance > INT64_MAX - base || base + distance < 0) {
            return zeplo::NoPosition;
        }
        at_ = static_cast<size_t>(base + distance);
        return at_;
    }
    uint64_t GetSize() const override { return size_; }
    zeplo::CountedLock& SequenceLock() override { return lock_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    zeplo::CountedLock lock_;
};

// Wants everything, and checks what it is given.
class Everything final : public zeplo::TagVisitor {
public:
    bool WantsText(std::string_view key) override { return !key.empty(); }
    void Text(std::string_view, std::string_view value) override {
        if (value.size() > zeplo::kMaxTagTextBytes * 4) {
            std::abort();
        }
    }
    bool WantsPicture(int32_t) override { return true; }
    void Picture(int32_t, std::vector<uint8_t>&& bytes) override {
        if (bytes.size() > zeplo::kMaxEmbeddedPictureBytes) {
            std::abort();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(data, size);
    Everything visitor;
    zeplo::VisitFileTags(source, visitor);
    return 0;
}
