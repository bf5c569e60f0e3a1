/*
 * Fills a TrackInfo from the text frames of an ID3v2 tag held in memory or in an open file. Both
 * entry points check the header and then share WalkTag, which classifies each frame with KindOf,
 * reads the start of the wanted ones through the TagArea and lets Handle decode and store them. A
 * repeated frame overwrites the earlier value, and a field without a frame keeps what it had, so
 * ReadTags can fill the gaps from an ID3v1 tag.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "formats/DecimalText.h"
#include "formats/Id3Tags.h"
#include "formats/Id3v2Walk.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

using id3::kTagHeaderBytes;

// The frames the player keeps; all others are skipped unread.
enum class Kept { None, Title, Artist, Album, Genre, Track, Year, Timestamp };
// A kept text needs at most this much of its frame: 254 characters of UTF-8 or UTF-16.
constexpr uint32_t kKeptFrameBytes = 4096;

Kept KindOf(const id3::Frame& frame) {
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
        // Tags before version 3 use three-letter ids, later ones four letters. TDRC has no short
        // form, so its null name must be ruled out before the comparison.
        if (frame.Version >= 3 ? std::memcmp(frame.Id, name.Long, 4) == 0
                               : name.Short != nullptr && std::memcmp(frame.Id, name.Short, 3) == 0) {
            return name.Kind;
        }
    }
    return Kept::None;
}

// Title, artist and album are decoded straight into their fields, which stay unchanged when the
// encoding is not handled. The other kinds need a second step, so they pass through a scratch
// text.
void Handle(Kept kind, const uint8_t* text, uint32_t length, TrackInfo& info) {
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
        // Stops at the terminator too, so a plain "3" gives 3 just as "3/12" does.
        while (*end != 0 && *end != u'/') {
            ++end;
        }
        *end = 0;
        info.TrackNumber = DecimalValue(scratch);
    } else {
        if (kind == Kept::Timestamp) {
            // Cutting after four characters makes "20040501" give 2004, where reading all the
            // digits would give 20040501.
            scratch[4] = 0; // the year of a timestamp such as 2004-05-01
        }
        info.Year = DecimalValue(scratch);
    }
}

// The seven texts of a tag into the record.
bool WalkTag(const uint8_t* header, id3::TagArea& area, uint64_t available, TrackInfo& info) {
    return id3::WalkFrames(header, area, available, [&info](id3::TagArea& frames, const id3::Frame& frame) {
        const Kept kind = KindOf(frame);
        if (kind == Kept::None) {
            return true;
        }
        uint8_t text[kKeptFrameBytes];
        // The cap keeps the read inside the stack buffer whatever size the frame claims: of a
        // 10000-byte frame, the first 4096 bytes are decoded.
        const uint32_t length = std::min(frame.Size, kKeptFrameBytes);
        if (!frames.Read(frame.Body, text, length)) {
            return false;
        }
        Handle(kind, text, length, info);
        return true;
    });
}

} // namespace

bool ParseId3v2(std::span<const uint8_t> tag, TrackInfo& info) {
    // The length is tested first because the header check reads through a bare pointer.
    if (tag.size() < kTagHeaderBytes || !id3::IsTagHeader(tag.data())) {
        return false;
    }
    id3::MemoryArea area(tag.data() + kTagHeaderBytes);
    // The limit is the number of bytes at hand, not the size the header states, since a stream
    // chunk may end inside the tag.
    return WalkTag(tag.data(), area, tag.size() - kTagHeaderBytes, info);
}

bool ReadId3v2(ByteSource& file, TrackInfo& info) {
    // Held from the first seek to the restoring one, because all of them move the one position of
    // the source.
    CountedLockGuard sequence(file.SequenceLock());
    const uint64_t saved = file.Seek(0, SeekOrigin::Current);
    bool result = false;
    uint8_t header[kTagHeaderBytes];
    uint32_t got = 0;
    const uint64_t size = file.GetSize();
    if (file.Seek(0, SeekOrigin::Begin) == 0 && file.Read(header, kTagHeaderBytes, &got) &&
        got == kTagHeaderBytes && id3::IsTagHeader(header)) {
        // A tag that claims more than the file holds is no tag (the ID3v1 reader may then try).
        const uint32_t tagSize = id3::TagSize(header);
        if (uint64_t{tagSize} + kTagHeaderBytes <= size) {
            id3::FileArea area(file);
            result = WalkTag(header, area, tagSize, info);
        }
    }
    // Runs whether or not a tag was found; it is skipped only when the starting position could not
    // be learned.
    if (saved != NoPosition) {
        file.Seek(static_cast<int64_t>(saved), SeekOrigin::Begin);
    }
    return result;
}

} // namespace zeplo
