#pragma once
// The walk over the frames of an ID3v2 tag that the tag readers share: frame sizes as writers really
// store them, the extended header passed over, and every read checked against the tag's size, so an
// area only ever serves bytes inside the tag.
#include <cstdint>
#include <functional>

namespace zeplo {

class ByteSource;

namespace id3 {

inline constexpr uint32_t kTagHeaderBytes = 10;

uint32_t BigEndian(const uint8_t* bytes, int32_t count);
uint32_t Syncsafe(const uint8_t* bytes);
// The tag size as its header stores it; the bytes are combined without masking their top bits.
uint32_t TagSize(const uint8_t* header);
bool IsTagHeader(const uint8_t* bytes);

// The bytes of a tag after its header, wherever they are.
class TagArea {
public:
    virtual ~TagArea() = default;
    // count bytes from offset (inside the area) into out; false when they cannot be had.
    virtual bool Read(uint32_t offset, uint8_t* out, uint32_t count) = 0;
};

class MemoryArea final : public TagArea {
public:
    explicit MemoryArea(const uint8_t* bytes) : bytes_(bytes) {}
    bool Read(uint32_t offset, uint8_t* out, uint32_t count) override;

private:
    const uint8_t* bytes_;
};

// A tag in a file is read frame by frame: only the frame headers and the frames a reader keeps, so a
// large picture is passed over with a seek instead of being read to be dropped.
class FileArea final : public TagArea {
public:
    explicit FileArea(ByteSource& file) : file_(file) {}
    bool Read(uint32_t offset, uint8_t* out, uint32_t count) override;

private:
    ByteSource& file_;
};

// One frame: its identifier (3 characters in 2.2 tags, 4 in later ones), where its body lies in the
// area and how long it is, and its format flags (2.3 and 2.4; 0 in 2.2).
struct Frame {
    const uint8_t* Id;
    uint32_t Body;
    uint32_t Size;
    uint8_t Version;
    uint8_t FormatFlags;
};

// Called for each frame in order; false ends the walk.
using FrameVisitor = std::function<bool(TagArea& area, const Frame& frame)>;

// Walks the frames of the tag whose header is given over the area behind it, of which available
// bytes exist. False when the area is too short for a single frame header.
bool WalkFrames(const uint8_t* header, TagArea& area, uint64_t available, const FrameVisitor& visit);

} // namespace id3
} // namespace zeplo
