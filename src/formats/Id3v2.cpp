#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "formats/DecimalText.h"
#include "formats/Id3Tags.h"
#include "input/FileReader.h"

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

// One walk over the frames of a tag in memory.
class FrameWalk {
public:
    FrameWalk(const uint8_t* area, uint32_t size, uint8_t version)
        : area_(area), size_(size), version_(version), idBytes_(version >= 3 ? 4 : 3),
          headerBytes_(version >= 3 ? 10 : 6) {}

    void SkipExtendedHeader();
    void Run(TrackInfo& info);

private:
    bool LandsAt(uint64_t offset) const;
    uint32_t FrameSize(uint32_t offset) const;
    void Handle(const uint8_t* id, const uint8_t* text, uint32_t length, TrackInfo& info) const;

    const uint8_t* area_; // the bytes after the tag header
    uint32_t size_;
    uint8_t version_;
    uint32_t idBytes_;
    uint32_t headerBytes_;
    uint32_t position_ = 0;
};

void FrameWalk::SkipExtendedHeader() {
    if (size_ < 4) {
        position_ = size_;
        return;
    }
    // 2.3 stores the size of what follows its size field; 2.4 a syncsafe size that counts itself.
    const uint64_t bytes =
        version_ == 3 ? uint64_t{4} + BigEndian(area_, 4) : std::max<uint64_t>(Syncsafe(area_), 4);
    position_ = static_cast<uint32_t>(std::min<uint64_t>(bytes, size_));
}

// Whether a frame of the 2.4 walk may end at offset: at the end of the tag, at the zero padding after
// the last frame, or at the next frame header (an identifier of capitals and digits).
bool FrameWalk::LandsAt(uint64_t offset) const {
    if (offset >= size_) {
        return offset == size_;
    }
    if (area_[offset] == 0) {
        return true;
    }
    if (size_ - offset < headerBytes_) {
        return false;
    }
    return std::all_of(area_ + offset, area_ + offset + idBytes_,
                       [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

uint32_t FrameWalk::FrameSize(uint32_t offset) const {
    const uint8_t* size = area_ + offset + idBytes_;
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

void FrameWalk::Run(TrackInfo& info) {
    while (size_ - position_ > headerBytes_) {
        const uint32_t frameSize = FrameSize(position_);
        const uint32_t remaining = size_ - position_ - headerBytes_;
        if (frameSize == 0 || frameSize > remaining) {
            return;
        }
        const uint8_t* frame = area_ + position_;
        Handle(frame, frame + headerBytes_, frameSize, info);
        position_ += headerBytes_ + frameSize;
    }
}

void FrameWalk::Handle(const uint8_t* id, const uint8_t* text, uint32_t length, TrackInfo& info) const {
    auto is = [&](const char* shortId, const char* longId) {
        return version_ >= 3 ? std::memcmp(id, longId, 4) == 0
                             : shortId != nullptr && std::memcmp(id, shortId, 3) == 0;
    };
    if (is("TT2", "TIT2")) {
        DecodeTextFrame({text, length}, {info.Title, TrackInfo::TextCapacity});
    } else if (is("TP1", "TPE1")) {
        DecodeTextFrame({text, length}, {info.Artist, TrackInfo::TextCapacity});
    } else if (is("TAL", "TALB")) {
        DecodeTextFrame({text, length}, {info.Album, TrackInfo::TextCapacity});
    } else {
        char16_t scratch[TrackInfo::TextCapacity] = {};
        if (is("TCO", "TCON")) {
            if (DecodeTextFrame({text, length}, {scratch, TrackInfo::TextCapacity})) {
                MapGenre(scratch, info.Genre, TrackInfo::TextCapacity);
            }
        } else if (is("TRK", "TRCK")) {
            if (DecodeTextFrame({text, length}, {scratch, TrackInfo::TextCapacity})) {
                // "3/12": the track of a count
                char16_t* end = scratch;
                while (*end != 0 && *end != u'/') {
                    ++end;
                }
                *end = 0;
                info.TrackNumber = DecimalValue(scratch);
            }
        } else if (is("TYE", "TYER")) {
            if (DecodeTextFrame({text, length}, {scratch, TrackInfo::TextCapacity})) {
                info.Year = DecimalValue(scratch);
            }
        } else if (is(nullptr, "TDRC")) {
            if (DecodeTextFrame({text, length}, {scratch, TrackInfo::TextCapacity})) {
                scratch[4] = 0; // the year of a timestamp such as 2004-05-01
                info.Year = DecimalValue(scratch);
            }
        }
    }
}

} // namespace

bool ParseId3v2(std::span<const uint8_t> tag, TrackInfo& info) {
    const uint8_t* bytes = tag.data();
    const auto length = static_cast<uint32_t>(std::min<size_t>(tag.size(), UINT32_MAX));
    if (length < kTagHeaderBytes || !IsTagHeader(bytes)) {
        return false;
    }
    const uint8_t version = bytes[3];
    const uint32_t frameHeaderBytes = version >= 3 ? 10 : 6;
    if (length < kTagHeaderBytes + frameHeaderBytes) {
        return false;
    }
    FrameWalk walk(bytes + kTagHeaderBytes, std::min(TagSize(bytes), length - kTagHeaderBytes), version);
    if (version >= 3 && (bytes[5] & kExtendedHeaderFlag) != 0) {
        walk.SkipExtendedHeader();
    }
    walk.Run(info);
    return true;
}

bool ReadId3v2(FileReader& file, TrackInfo& info) {
    const uint64_t saved = file.Seek(0, SeekOrigin::Current);
    bool result = false;
    uint8_t header[kTagHeaderBytes];
    uint32_t got = 0;
    if (file.Seek(0, SeekOrigin::Begin) == 0 && file.Read(header, kTagHeaderBytes, &got) &&
        got == kTagHeaderBytes && IsTagHeader(header)) {
        const uint32_t size = TagSize(header);
        // A lying size never allocates more than the file could deliver.
        if (uint64_t{size} + kTagHeaderBytes <= file.GetSize()) {
            std::unique_ptr<uint8_t[]> tag(new (std::nothrow) uint8_t[size + kTagHeaderBytes]);
            if (tag != nullptr) {
                std::memcpy(tag.get(), header, kTagHeaderBytes);
                uint32_t tagRead = 0;
                if (file.Read(tag.get() + kTagHeaderBytes, size, &tagRead) && tagRead == size) {
                    result = ParseId3v2({tag.get(), size + kTagHeaderBytes}, info);
                }
            }
        }
    }
    if (saved != NoPosition) {
        file.Seek(static_cast<int64_t>(saved), SeekOrigin::Begin);
    }
    return result;
}

} // namespace zeplo
