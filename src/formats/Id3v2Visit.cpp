// The ID3v2 frames other readers ask for: TXXX texts by their description and embedded pictures.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ContainerTags.h"
#include "formats/Id3v2Walk.h"
#include "formats/TagBytes.h"
#include "formats/TagVisitor.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

using id3::kTagHeaderBytes;

constexpr uint8_t kTagUnsynchronised = 0x80;
// What a picture frame holds before its data: encoding, media type or format, type, description.
constexpr uint32_t kPictureHeadBytes = 2048;

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A text of the frame's encoding as UTF-8: ISO-8859-1, UTF-16 with a byte order mark, UTF-16BE or
// UTF-8; it ends at its terminator or at the end of the bytes.
std::string TextOf(uint8_t encoding, const uint8_t* bytes, size_t count) {
    std::string out;
    if (encoding == 0 || encoding == 3) {
        for (size_t i = 0; i < count && bytes[i] != 0; ++i) {
            if (encoding == 3) {
                out.push_back(static_cast<char>(bytes[i]));
            } else {
                AppendUtf8(out, bytes[i]);
            }
        }
        return out;
    }
    bool big = encoding == 2;
    size_t i = 0;
    if (count >= 2 && (bytes[0] == 0xFF || bytes[0] == 0xFE) && (bytes[1] ^ bytes[0]) == 0x01) {
        big = bytes[0] == 0xFE;
        i = 2;
    }
    for (; i + 1 < count; i += 2) {
        uint32_t unit = big ? uint32_t{bytes[i]} << 8 | bytes[i + 1] : uint32_t{bytes[i + 1]} << 8 | bytes[i];
        if (unit == 0) {
            break;
        }
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < count) {
            const uint32_t low =
                big ? uint32_t{bytes[i + 2]} << 8 | bytes[i + 3] : uint32_t{bytes[i + 3]} << 8 | bytes[i + 2];
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, unit);
    }
    return out;
}

// Where the text that starts at from ends, its terminator included (one zero, or two on a UTF-16
// boundary); count when it has none.
size_t TextEnd(uint8_t encoding, const uint8_t* bytes, size_t from, size_t count) {
    if (encoding == 1 || encoding == 2) {
        for (size_t i = from; i + 1 < count; i += 2) {
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                return i + 2;
            }
        }
        return count;
    }
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes + from, 0, count - from));
    return end ? static_cast<size_t>(end - bytes) + 1 : count;
}

// Undoes unsynchronisation: every 0xFF 0x00 back to 0xFF.
void Resynchronise(std::vector<uint8_t>& bytes) {
    size_t to = 0;
    for (size_t from = 0; from < bytes.size(); ++from) {
        bytes[to++] = bytes[from];
        if (bytes[from] == 0xFF && from + 1 < bytes.size() && bytes[from + 1] == 0) {
            ++from;
        }
    }
    bytes.resize(to);
}

class Id3Reader {
public:
    Id3Reader(id3::TagArea& area, TagVisitor& visitor, bool tagUnsynchronised)
        : area_(area), visitor_(visitor), tagUnsynchronised_(tagUnsynchronised) {}

    bool Frame(const id3::Frame& frame);

private:
    bool Is(const id3::Frame& frame, const char* shortId, const char* longId) const {
        return frame.Version >= 3 ? std::memcmp(frame.Id, longId, 4) == 0
                                  : std::memcmp(frame.Id, shortId, 3) == 0;
    }
    // Where the frame's own data begins and how much there is, past the fields its flags add; false
    // for a compressed or encrypted frame.
    bool Body(const id3::Frame& frame, uint32_t& at, uint32_t& size, bool& unsynchronised) const;
    void UserText(uint32_t at, uint32_t size, bool unsynchronised);
    void Picture(const id3::Frame& frame, uint32_t at, uint32_t size, bool unsynchronised);

    id3::TagArea& area_;
    TagVisitor& visitor_;
    bool tagUnsynchronised_;
};

bool Id3Reader::Body(const id3::Frame& frame, uint32_t& at, uint32_t& size, bool& unsynchronised) const {
    at = frame.Body;
    size = frame.Size;
    unsynchronised = tagUnsynchronised_;
    if (frame.Version == 3) {
        if ((frame.FormatFlags & 0xC0) != 0) {
            return false;
        }
        const uint32_t extra = (frame.FormatFlags & 0x20) != 0 ? 1 : 0; // a group byte
        at += extra;
        size -= std::min(size, extra);
    } else if (frame.Version == 4) {
        if ((frame.FormatFlags & 0x0C) != 0) {
            return false;
        }
        unsynchronised = unsynchronised || (frame.FormatFlags & 0x02) != 0;
        const uint32_t extra =
            ((frame.FormatFlags & 0x40) != 0 ? 1 : 0) + ((frame.FormatFlags & 0x01) != 0 ? 4 : 0);
        at += extra;
        size -= std::min(size, extra);
    }
    return size > 0;
}

void Id3Reader::UserText(uint32_t at, uint32_t size, bool unsynchronised) {
    std::vector<uint8_t> bytes(std::min(size, kMaxTagTextBytes));
    if (size > kMaxTagTextBytes || !area_.Read(at, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return;
    }
    if (unsynchronised) {
        Resynchronise(bytes);
    }
    if (bytes.size() < 2) {
        return;
    }
    const uint8_t encoding = bytes[0];
    const size_t split = TextEnd(encoding, bytes.data(), 1, bytes.size());
    const std::string key = TextOf(encoding, bytes.data() + 1, split - 1);
    if (visitor_.WantsText(key)) {
        visitor_.Text(key, TextOf(encoding, bytes.data() + split, bytes.size() - split));
    }
}

void Id3Reader::Picture(const id3::Frame& frame, uint32_t at, uint32_t size, bool unsynchronised) {
    // The head holds the fields before the data; an unsynchronised head may hold escapes, so it is
    // read with the rest.
    std::vector<uint8_t> head(std::min(size, kPictureHeadBytes));
    if (!area_.Read(at, head.data(), static_cast<uint32_t>(head.size())) || head.size() < 4) {
        return;
    }
    const uint8_t encoding = head[0];
    // 2.2: a three-letter format; later: a media type ended by a zero.
    const size_t typeAt = frame.Version >= 3 ? TextEnd(0, head.data(), 1, head.size()) : 4;
    if (typeAt >= head.size()) {
        return;
    }
    const int32_t type = head[typeAt];
    const size_t dataAt = TextEnd(encoding, head.data(), typeAt + 1, head.size());
    if (dataAt >= head.size() && head.size() == kPictureHeadBytes) {
        return; // a description longer than any would be
    }
    if (!visitor_.WantsPicture(type) ||
        size - dataAt > kMaxEmbeddedPictureBytes + kMaxEmbeddedPictureBytes / 2) {
        return;
    }
    std::vector<uint8_t> data(size - dataAt);
    if (data.empty() ||
        !area_.Read(at + static_cast<uint32_t>(dataAt), data.data(), static_cast<uint32_t>(data.size()))) {
        return;
    }
    if (unsynchronised) {
        Resynchronise(data);
    }
    if (data.size() <= kMaxEmbeddedPictureBytes) {
        visitor_.Picture(type, std::move(data));
    }
}

bool Id3Reader::Frame(const id3::Frame& frame) {
    const bool text = Is(frame, "TXX", "TXXX");
    const bool picture = Is(frame, "PIC", "APIC");
    uint32_t at = 0;
    uint32_t size = 0;
    bool unsynchronised = false;
    if ((text || picture) && Body(frame, at, size, unsynchronised)) {
        if (text) {
            UserText(at, size, unsynchronised);
        } else {
            Picture(frame, at, size, unsynchronised);
        }
    }
    return !visitor_.Done();
}

} // namespace

bool VisitId3v2Tags(ByteSource& file, TagVisitor& visitor, uint64_t* end) {
    uint8_t header[kTagHeaderBytes];
    if (file.Seek(0, SeekOrigin::Begin) != 0 || !ReadExactly(file, header, kTagHeaderBytes) ||
        !id3::IsTagHeader(header)) {
        return false;
    }
    const uint32_t tagSize = id3::TagSize(header);
    *end = uint64_t{kTagHeaderBytes} + tagSize + ((header[5] & 0x10) != 0 ? kTagHeaderBytes : 0); // a footer
    if (*end > file.GetSize()) {
        return false;
    }
    id3::FileArea area(file);
    Id3Reader reader(area, visitor, header[3] < 4 && (header[5] & kTagUnsynchronised) != 0);
    id3::WalkFrames(header, area, tagSize,
                    [&reader](id3::TagArea&, const id3::Frame& frame) { return reader.Frame(frame); });
    return true;
}

} // namespace zeplo
