#include <algorithm>
#include <cstring>
#include <string>

#include "formats/DecimalText.h"
#include "formats/Id3Tags.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

constexpr uint32_t kTagHeaderBytes = 10;
constexpr uint8_t kExtendedHeaderFlag = 0x40;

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

// The tag size as its header stores it; the bytes are combined without masking their top bits.
uint32_t TagSize(const uint8_t* header) {
    return uint32_t{header[6]} << 21 | uint32_t{header[7]} << 14 | uint32_t{header[8]} << 7 | header[9];
}

bool IsTagHeader(const uint8_t* bytes) {
    return std::memcmp(bytes, "ID3", 3) == 0 && bytes[3] <= 4;
}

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
    bool Read(uint32_t offset, uint8_t* out, uint32_t count) override {
        std::memcpy(out, bytes_ + offset, count);
        return true;
    }

private:
    const uint8_t* bytes_;
};

// A tag in a file is read frame by frame: only the frame headers and the frames the walk keeps, so a
// large picture is passed over with a seek instead of being read to be dropped.
class FileArea final : public TagArea {
public:
    explicit FileArea(ByteSource& file) : file_(file) {}
    bool Read(uint32_t offset, uint8_t* out, uint32_t count) override {
        uint32_t got = 0;
        return file_.Seek(int64_t{kTagHeaderBytes} + offset, SeekOrigin::Begin) != NoPosition &&
               file_.Read(out, count, &got) && got == count;
    }

private:
    ByteSource& file_;
};

// One walk over the frames of a tag. The walk checks every offset against the area's size before it
// reads, so an area only ever serves bytes inside it.
class FrameWalk {
public:
    FrameWalk(TagArea& area, uint32_t size, uint8_t version)
        : area_(area), size_(size), version_(version), idBytes_(version >= 3 ? 4 : 3),
          headerBytes_(version >= 3 ? 10 : 6) {}

    void SkipExtendedHeader();
    void Run(TrackInfo& info);

private:
    // The frames the player keeps; all others are skipped unread.
    enum class Kept { None, Title, Artist, Album, Genre, Track, Year, Timestamp };
    // A kept text needs at most this much of its frame: 254 characters of UTF-8 or UTF-16.
    static constexpr uint32_t kKeptFrameBytes = 4096;

    bool LandsAt(uint64_t offset) const;
    uint32_t FrameSize(const uint8_t* header, uint32_t offset) const;
    Kept KindOf(const uint8_t* id) const;
    void Handle(Kept kind, const uint8_t* text, uint32_t length, TrackInfo& info) const;

    TagArea& area_;
    uint32_t size_;
    uint8_t version_;
    uint32_t idBytes_;
    uint32_t headerBytes_;
    uint32_t position_ = 0;
};

void FrameWalk::SkipExtendedHeader() {
    uint8_t sizeBytes[4];
    if (size_ < 4 || !area_.Read(0, sizeBytes, 4)) {
        position_ = size_;
        return;
    }
    // 2.3 stores the size of what follows its size field; 2.4 a syncsafe size that counts itself.
    const uint64_t bytes =
        version_ == 3 ? uint64_t{4} + BigEndian(sizeBytes, 4) : std::max<uint64_t>(Syncsafe(sizeBytes), 4);
    position_ = static_cast<uint32_t>(std::min<uint64_t>(bytes, size_));
}

// Whether a frame of the 2.4 walk may end at offset: at the end of the tag, at the zero padding after
// the last frame, or at the next frame header (an identifier of capitals and digits).
bool FrameWalk::LandsAt(uint64_t offset) const {
    if (offset >= size_) {
        return offset == size_;
    }
    uint8_t id[4];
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
    if (syncsafe != plain && !LandsAt(body + syncsafe) && LandsAt(body + plain)) {
        return plain;
    }
    return syncsafe;
}

FrameWalk::Kept FrameWalk::KindOf(const uint8_t* id) const {
    struct Name {
        const char* Short;
        const char* Long;
        Kept Kind;
    };
    static constexpr Name kNames[] = {
        {"TT2", "TIT2", Kept::Title},       {"TP1", "TPE1", Kept::Artist}, {"TAL", "TALB", Kept::Album},
        {"TCO", "TCON", Kept::Genre},       {"TRK", "TRCK", Kept::Track},  {"TYE", "TYER", Kept::Year},
        {nullptr, "TDRC", Kept::Timestamp},
    };
    for (const Name& name : kNames) {
        if (version_ >= 3 ? std::memcmp(id, name.Long, 4) == 0
                          : name.Short != nullptr && std::memcmp(id, name.Short, 3) == 0) {
            return name.Kind;
        }
    }
    return Kept::None;
}

void FrameWalk::Run(TrackInfo& info) {
    uint8_t header[10];
    while (size_ - position_ > headerBytes_) {
        if (!area_.Read(position_, header, headerBytes_)) {
            return;
        }
        const uint32_t frameSize = FrameSize(header, position_);
        const uint32_t remaining = size_ - position_ - headerBytes_;
        if (frameSize == 0 || frameSize > remaining) {
            return;
        }
        const Kept kind = KindOf(header);
        if (kind != Kept::None) {
            uint8_t text[kKeptFrameBytes];
            const uint32_t length = std::min(frameSize, kKeptFrameBytes);
            if (!area_.Read(position_ + headerBytes_, text, length)) {
                return;
            }
            Handle(kind, text, length, info);
        }
        position_ += headerBytes_ + frameSize;
    }
}

void FrameWalk::Handle(Kept kind, const uint8_t* text, uint32_t length, TrackInfo& info) const {
    switch (kind) {
    case Kept::Title:
        DecodeTextFrame({text, length}, {info.Title, TrackInfo::TextCapacity});
        return;
    case Kept::Artist:
        DecodeTextFrame({text, length}, {info.Artist, TrackInfo::TextCapacity});
        return;
    case Kept::Album:
        DecodeTextFrame({text, length}, {info.Album, TrackInfo::TextCapacity});
        return;
    default:
        break;
    }
    char16_t scratch[TrackInfo::TextCapacity] = {};
    if (!DecodeTextFrame({text, length}, {scratch, TrackInfo::TextCapacity})) {
        return;
    }
    if (kind == Kept::Genre) {
        MapGenre(scratch, info.Genre, TrackInfo::TextCapacity);
    } else if (kind == Kept::Track) {
        // "3/12": the track of a count
        char16_t* end = scratch;
        while (*end != 0 && *end != u'/') {
            ++end;
        }
        *end = 0;
        info.TrackNumber = DecimalValue(scratch);
    } else {
        if (kind == Kept::Timestamp) {
            scratch[4] = 0; // the year of a timestamp such as 2004-05-01
        }
        info.Year = DecimalValue(scratch);
    }
}

// Walks the tag whose header is given over the area behind it, of which available bytes exist.
bool WalkTag(const uint8_t* header, TagArea& area, uint64_t available, TrackInfo& info) {
    const uint8_t version = header[3];
    const uint32_t frameHeaderBytes = version >= 3 ? 10 : 6;
    if (available < frameHeaderBytes) {
        return false;
    }
    FrameWalk walk(area, static_cast<uint32_t>(std::min<uint64_t>(TagSize(header), available)), version);
    if (version >= 3 && (header[5] & kExtendedHeaderFlag) != 0) {
        walk.SkipExtendedHeader();
    }
    walk.Run(info);
    return true;
}

} // namespace

bool ParseId3v2(std::span<const uint8_t> tag, TrackInfo& info) {
    if (tag.size() < kTagHeaderBytes || !IsTagHeader(tag.data())) {
        return false;
    }
    MemoryArea area(tag.data() + kTagHeaderBytes);
    return WalkTag(tag.data(), area, tag.size() - kTagHeaderBytes, info);
}

bool ReadId3v2(ByteSource& file, TrackInfo& info) {
    CountedLockGuard sequence(file.SequenceLock());
    const uint64_t saved = file.Seek(0, SeekOrigin::Current);
    bool result = false;
    uint8_t header[kTagHeaderBytes];
    uint32_t got = 0;
    const uint64_t size = file.GetSize();
    if (file.Seek(0, SeekOrigin::Begin) == 0 && file.Read(header, kTagHeaderBytes, &got) &&
        got == kTagHeaderBytes && IsTagHeader(header)) {
        // A tag that claims more than the file holds is no tag (the ID3v1 reader may then try).
        const uint32_t tagSize = TagSize(header);
        if (uint64_t{tagSize} + kTagHeaderBytes <= size) {
            FileArea area(file);
            result = WalkTag(header, area, tagSize, info);
        }
    }
    if (saved != NoPosition) {
        file.Seek(static_cast<int64_t>(saved), SeekOrigin::Begin);
    }
    return result;
}

} // namespace zeplo
