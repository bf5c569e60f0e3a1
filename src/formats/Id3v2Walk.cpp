/*
 * Steps through the frames of an ID3v2 tag and hands them to a visitor, reading through an area
 * that hides whether the bytes sit in memory or in a file. WalkFrames bounds the tag, has an
 * extended header skipped, then starts the loop that reads a header, settles the body size, calls
 * the visitor and advances. The position never passes the bound, so the unsigned remainders cannot
 * wrap.
 */
#include "formats/Id3v2Walk.h"

#include <algorithm>
#include <cstring>

#include "input/ByteSource.h"

namespace zeplo::id3 {

namespace {

constexpr uint8_t kExtendedHeaderFlag = 0x40;

class FrameWalk {
public:
    FrameWalk(TagArea& area, uint32_t size, uint8_t version)
        : area_(area), size_(size), version_(version), idBytes_(version >= 3 ? 4 : 3),
          headerBytes_(version >= 3 ? 10 : 6) {}

    void SkipExtendedHeader();
    void Run(const FrameVisitor& visit);

private:
    bool LandsAt(uint64_t offset) const;
    uint32_t FrameSize(const uint8_t* header, uint32_t offset) const;

    TagArea& area_;
    uint32_t size_;
    uint8_t version_;
    uint32_t idBytes_;
    uint32_t headerBytes_;
    uint32_t position_ = 0;
};

void FrameWalk::SkipExtendedHeader() {
    uint8_t sizeBytes[4];
    // Moving to the end on failure makes Run visit nothing, though WalkFrames still returns true.
    if (size_ < 4 || !area_.Read(0, sizeBytes, 4)) {
        position_ = size_;
        return;
    }
    // 2.3 stores the size of what follows its size field; 2.4 a syncsafe size that counts itself.
    const uint64_t bytes =
        version_ == 3 ? uint64_t{4} + BigEndian(sizeBytes, 4) : std::max<uint64_t>(Syncsafe(sizeBytes), 4);
    // A 2.3 size field of 6 puts the first frame at offset 10; a size beyond the tag is cut to its
    // end.
    position_ = static_cast<uint32_t>(std::min<uint64_t>(bytes, size_));
}

// Whether a frame of the 2.4 walk may end at offset: at the end of the tag, at the zero padding after
// the last frame, or at the next frame header (an identifier of capitals and digits).
bool FrameWalk::LandsAt(uint64_t offset) const {
    if (offset >= size_) {
        return offset == size_;
    }
    uint8_t id[4];
    // With less than a frame header left only padding is acceptable, and one byte is enough to
    // tell.
    const uint32_t have = size_ - static_cast<uint32_t>(offset) < headerBytes_ ? 1 : idBytes_;
    if (!area_.Read(static_cast<uint32_t>(offset), id, have)) {
        return false;
    }
    if (id[0] == 0) {
        return true;
    }
    if (have < idBytes_) {
        return false;
    }
    return std::all_of(id, id + idBytes_,
                       [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

uint32_t FrameWalk::FrameSize(const uint8_t* header, uint32_t offset) const {
    const uint8_t* size = header + idBytes_;
    if (version_ < 3) {
        return BigEndian(size, 3);
    }
    const uint32_t plain = BigEndian(size, 4) & 0x7FFFFFFF;
    if (version_ == 3) {
        return plain;
    }
    // 2.4 sizes are syncsafe, but some writers stored plain ones: take the plain reading only when
    // it alone lands where a frame may end.
    const uint32_t syncsafe = Syncsafe(size);
    const uint64_t body = uint64_t{offset} + headerBytes_;
    // Size bytes 00 00 01 00 in a frame at offset 0 read as 128 syncsafe or 256 plain, so the ends
    // tried are 138 and 266. When both or neither fit, the syncsafe reading stands.
    if (syncsafe != plain && !LandsAt(body + syncsafe) && LandsAt(body + plain)) {
        return plain;
    }
    return syncsafe;
}

void FrameWalk::Run(const FrameVisitor& visit) {
    uint8_t header[10];
    while (size_ - position_ > headerBytes_) {
        if (!area_.Read(position_, header, headerBytes_)) {
            return;
        }
        const uint32_t frameSize = FrameSize(header, position_);
        const uint32_t remaining = size_ - position_ - headerBytes_;
        // Zero padding reads as size 0 and ends the walk here, as does a body that would run past
        // the tag.
        if (frameSize == 0 || frameSize > remaining) {
            return;
        }
        // Id points into the local header buffer, which the next turn overwrites, so a visitor
        // must copy it to keep it.
        const Frame frame{header, position_ + headerBytes_, frameSize, version_,
                          static_cast<uint8_t>(version_ >= 3 ? header[9] : 0)};
        if (!visit(area_, frame)) {
            return;
        }
        position_ += headerBytes_ + frameSize;
    }
}

} // namespace

uint32_t BigEndian(const uint8_t* bytes, int32_t count) {
    uint32_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

uint32_t Syncsafe(const uint8_t* bytes) {
    return uint32_t{bytes[0] & 0x7Fu} << 21 | uint32_t{bytes[1] & 0x7Fu} << 14 |
           uint32_t{bytes[2] & 0x7Fu} << 7 | (bytes[3] & 0x7Fu);
}

uint32_t TagSize(const uint8_t* header) {
    return uint32_t{header[6]} << 21 | uint32_t{header[7]} << 14 | uint32_t{header[8]} << 7 | header[9];
}

bool IsTagHeader(const uint8_t* bytes) {
    return std::memcmp(bytes, "ID3", 3) == 0 && bytes[3] <= 4;
}

// No length is kept here, so offset and count must already lie inside the buffer.
bool MemoryArea::Read(uint32_t offset, uint8_t* out, uint32_t count) {
    std::memcpy(out, bytes_ + offset, count);
    return true;
}

// Offset 0 is file position 10, just behind a tag header at the start of the file; a short read
// counts as failure.
bool FileArea::Read(uint32_t offset, uint8_t* out, uint32_t count) {
    uint32_t got = 0;
    return file_.Seek(int64_t{kTagHeaderBytes} + offset, SeekOrigin::Begin) != NoPosition &&
           file_.Read(out, count, &got) && got == count;
}

bool WalkFrames(const uint8_t* header, TagArea& area, uint64_t available, const FrameVisitor& visit) {
    const uint8_t version = header[3];
    const uint32_t frameHeaderBytes = version >= 3 ? 10 : 6;
    if (available < frameHeaderBytes) {
        return false;
    }
    // A tag cut short is walked as far as its bytes exist, whatever size its header declares.
    FrameWalk walk(area, static_cast<uint32_t>(std::min<uint64_t>(TagSize(header), available)), version);
    if (version >= 3 && (header[5] & kExtendedHeaderFlag) != 0) {
        walk.SkipExtendedHeader();
    }
    walk.Run(visit);
    return true;
}

} // namespace zeplo::id3
