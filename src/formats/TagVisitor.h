#pragma once
// The tag readers of the containers (ID3v2, FLAC metadata, Ogg comment headers, MPEG-4 atoms) report
// to one who asks what it wants: texts by key and embedded pictures. They read lazily: a value is read
// only when it is wanted, everything else is passed over, and every length is bounded.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zeplo {

class ByteSource;

// The largest picture read out of a tag; a bigger one is passed over.
inline constexpr uint32_t kMaxEmbeddedPictureBytes = 16 * 1024 * 1024;
// The longest text value read; a longer one is passed over.
inline constexpr uint32_t kMaxTagTextBytes = 1024;

// The picture types of ID3v2 and FLAC: 3 is the front cover; MPEG-4 covers have no type.
inline constexpr int32_t kPictureFrontCover = 3;
inline constexpr int32_t kPictureUntyped = -1;

class TagVisitor {
public:
    virtual ~TagVisitor() = default;

    // A text tag: a Vorbis comment's field name, an ID3v2 TXXX description, an MPEG-4 freeform name.
    // Keys are compared without regard to case by the visitor.
    virtual bool WantsText(std::string_view /*key*/) { return false; }
    // The value, in UTF-8.
    virtual void Text(std::string_view /*key*/, std::string_view /*value*/) {}

    // Whether a picture of this type is wanted; the bytes then follow in Picture.
    virtual bool WantsPicture(int32_t /*type*/) { return false; }
    virtual void Picture(int32_t /*type*/, std::vector<uint8_t>&& /*bytes*/) {}

    // True once the visitor has all it wants: the reader stops.
    virtual bool Done() const { return false; }
};

// The tags of a file, whichever of the containers it is (found by its first bytes; an ID3v2 tag in
// front of a FLAC stream is read, then the FLAC metadata). False when the file is none of them.
bool VisitFileTags(ByteSource& file, TagVisitor& visitor);

} // namespace zeplo
