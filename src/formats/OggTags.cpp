// The comment header of an Ogg Vorbis or Ogg Opus file, read as a packet spread over pages: the
// comments other readers ask for, without reading what lies between them.
#include <algorithm>
#include <cstring>

#include "formats/ContainerTags.h"
#include "formats/TagBytes.h"
#include "formats/TagVisitor.h"
#include "formats/VorbisCommentList.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

constexpr uint32_t kPageHeaderBytes = 27;
constexpr uint8_t kContinued = 0x01;
constexpr uint8_t kFirstPage = 0x02;
// Of the identification header only its magic is looked at.
constexpr uint32_t kIdentificationBytes = 8;

// One Ogg page's header and segment table.
struct Page {
    uint8_t Flags = 0;
    uint32_t Serial = 0;
    uint64_t Body = 0; // where its data begins in the file
    uint8_t Segments = 0;
    uint8_t Lacing[255] = {};
    uint64_t End() const {
        uint64_t bytes = 0;
        for (uint8_t i = 0; i < Segments; ++i) {
            bytes += Lacing[i];
        }
        return Body + bytes;
    }
};

bool ReadPage(ByteSource& file, uint64_t at, Page& page) {
    uint8_t header[kPageHeaderBytes];
    if (file.Seek(static_cast<int64_t>(at), SeekOrigin::Begin) != at ||
        !ReadExactly(file, header, kPageHeaderBytes) || std::memcmp(header, "OggS", 4) != 0 ||
        header[4] != 0) {
        return false;
    }
    page.Flags = header[5];
    page.Serial = uint32_t{header[14]} | uint32_t{header[15]} << 8 | uint32_t{header[16]} << 16 |
                  uint32_t{header[17]} << 24;
    page.Segments = header[26];
    page.Body = at + kPageHeaderBytes + page.Segments;
    return ReadExactly(file, page.Lacing, page.Segments);
}

// The bytes of one packet of a logical stream, page after page.
class PacketBytes final : public TagBytes {
public:
    // The packet that starts at segment firstSegment of page (at the next page when that is past its
    // last segment).
    PacketBytes(ByteSource& file, const Page& page, uint8_t firstSegment)
        : file_(file), page_(page), started_(firstSegment < page.Segments) {
        Run(firstSegment);
    }

    bool Read(uint8_t* out, uint32_t count) override { return Take(out, count); }
    bool Skip(uint32_t count) override { return Take(nullptr, count); }

private:
    // The part of the packet in the current page from segment first on.
    void Run(uint8_t first) {
        at_ = page_.Body;
        for (uint8_t i = 0; i < first; ++i) {
            at_ += page_.Lacing[i];
        }
        left_ = 0;
        ends_ = false;
        for (uint8_t i = first; i < page_.Segments && !ends_; ++i) {
            left_ += page_.Lacing[i];
            ends_ = page_.Lacing[i] < 255;
        }
    }

    // The packet goes on at the start of the stream's next page.
    bool NextPage() {
        const uint32_t serial = page_.Serial;
        for (uint64_t at = page_.End(); ReadPage(file_, at, page_); at = page_.End()) {
            if (page_.Serial == serial) {
                // A packet under way goes on in a continued page; one yet to start begins a page.
                if (((page_.Flags & kContinued) != 0) != started_) {
                    return false;
                }
                started_ = true;
                Run(0);
                return true;
            }
        }
        return false;
    }

    bool Take(uint8_t* out, uint32_t count) {
        while (count > 0) {
            if (left_ == 0 && (ends_ || !NextPage())) {
                return false;
            }
            const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(count, left_));
            if (out != nullptr && (file_.Seek(static_cast<int64_t>(at_), SeekOrigin::Begin) != at_ ||
                                   !ReadExactly(file_, out, part))) {
                return false;
            }
            if (out != nullptr) {
                out += part;
            }
            at_ += part;
            left_ -= part;
            count -= part;
        }
        return true;
    }

    ByteSource& file_;
    Page page_;
    uint64_t at_ = 0;
    uint64_t left_ = 0;
    bool ends_ = false;
    bool started_;
};

} // namespace

bool VisitOggTags(ByteSource& file, TagVisitor& visitor) {
    Page first;
    if (!ReadPage(file, 0, first) || (first.Flags & kFirstPage) == 0) {
        return false;
    }
    // The identification header is the first page's first packet.
    uint8_t idSegments = 0;
    uint32_t idBytes = 0;
    while (idSegments < first.Segments) {
        idBytes += first.Lacing[idSegments];
        if (first.Lacing[idSegments++] < 255) {
            break;
        }
    }
    uint8_t id[kIdentificationBytes] = {};
    const uint32_t idRead = std::min(idBytes, kIdentificationBytes);
    if (file.Seek(static_cast<int64_t>(first.Body), SeekOrigin::Begin) != first.Body ||
        !ReadExactly(file, id, idRead)) {
        return false;
    }
    const bool opus = idRead >= 8 && std::memcmp(id, "OpusHead", 8) == 0;
    const bool vorbis = idRead >= 7 && std::memcmp(id, "\x01vorbis", 7) == 0;
    if (!opus && !vorbis) {
        return false;
    }
    // The comment header is the next packet, on this page or from the next one on.
    PacketBytes packet(file, first, idSegments);
    uint8_t magic[8];
    const uint32_t magicBytes = opus ? 8 : 7;
    if (!packet.Read(magic, magicBytes) ||
        std::memcmp(magic, opus ? "OpusTags" : "\x03vorbis", magicBytes) != 0) {
        return true;
    }
    VisitVorbisComments(packet, visitor);
    return true;
}

} // namespace zeplo
