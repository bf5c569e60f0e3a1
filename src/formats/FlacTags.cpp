// The metadata blocks of a FLAC stream that other readers ask for: its Vorbis comments and its
// PICTURE blocks.
#include <cstring>
#include <vector>

#include "formats/ContainerTags.h"
#include "formats/TagBytes.h"
#include "formats/TagVisitor.h"
#include "formats/VorbisCommentList.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

constexpr uint8_t kLastBlock = 0x80;
constexpr uint8_t kVorbisComment = 4;
constexpr uint8_t kPicture = 6;
// More blocks than any writer makes: a damaged chain of headers ends here.
constexpr int32_t kMaxBlocks = 1024;

void VisitPicture(ByteSource& file, uint32_t length, TagVisitor& visitor) {
    FileTagBytes bytes(file, length);
    uint32_t type = 0;
    if (length > kMaxEmbeddedPictureBytes + 4096 || !bytes.ReadBig32(type) ||
        !visitor.WantsPicture(static_cast<int32_t>(type))) {
        return;
    }
    // The whole block again, its type word first, as the parser takes it.
    std::vector<uint8_t> block(length);
    for (int32_t i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(type >> (24 - 8 * i));
    }
    if (!bytes.Read(block.data() + 4, length - 4)) {
        return;
    }
    int32_t kind = 0;
    std::vector<uint8_t> picture;
    if (ParseFlacPicture(block, kind, picture)) {
        visitor.Picture(kind, std::move(picture));
    }
}

} // namespace

bool VisitFlacTags(ByteSource& file, uint64_t start, TagVisitor& visitor) {
    uint8_t magic[4];
    if (file.Seek(static_cast<int64_t>(start), SeekOrigin::Begin) != start || !ReadExactly(file, magic, 4) ||
        std::memcmp(magic, "fLaC", 4) != 0) {
        return false;
    }
    uint64_t at = start + 4;
    for (int32_t i = 0; i < kMaxBlocks && !visitor.Done(); ++i) {
        uint8_t header[4];
        if (file.Seek(static_cast<int64_t>(at), SeekOrigin::Begin) != at || !ReadExactly(file, header, 4)) {
            break;
        }
        const uint32_t length = uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
        const uint8_t type = header[0] & 0x7F;
        if (type == kVorbisComment) {
            FileTagBytes bytes(file, length);
            VisitVorbisComments(bytes, visitor);
        } else if (type == kPicture) {
            VisitPicture(file, length, visitor);
        }
        at += 4 + uint64_t{length};
        if ((header[0] & kLastBlock) != 0) {
            break;
        }
    }
    return true;
}

} // namespace zeplo
