/*
 * Walks a comment list front to back through a reader that cannot go back. For each entry a small
 * head is read first, and its key decides whether the rest is read or skipped. A picture is judged
 * a second time by its type, decoded from the start of its base64, before the bulk of it is read.
 * Each entry has to be used up to exactly its length, because the next entry's length word follows
 * directly.
 */
#include "formats/VorbisCommentList.h"

#include <algorithm>
#include <string_view>

#include "formats/TagBytes.h"
#include "formats/TagVisitor.h"

namespace zeplo {

namespace {

// Room for any key the visitors ask for, with the "=" and a few bytes of the value behind it.
constexpr uint32_t kKeyBytes = 64;
constexpr std::string_view kPictureKey = "METADATA_BLOCK_PICTURE";
// The base64 of the largest picture read, with its block's fields.
constexpr uint32_t kMaxPictureText = (kMaxEmbeddedPictureBytes + 4096) / 3 * 4 + 4;

// As only key is folded, name must be in capitals. The size test comes first because std::equal
// takes the length from key alone.
bool KeyIs(std::string_view key, std::string_view name) {
    return key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a) == b;
           });
}

uint32_t Big32(const uint8_t* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// Gives -1 for "=" too, which is why DecodeBase64 strips the padding before it looks characters
// up.
int32_t Base64Value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// One entry of length bytes, the first got of which (up to the "=" and a little beyond) are in head.
void VisitEntry(TagBytes& bytes, TagVisitor& visitor, const uint8_t* head, uint32_t got, uint32_t length) {
    const std::string_view start(reinterpret_cast<const char*>(head), got);
    const size_t equals = start.find('=');
    // No "=" within the head means no key to ask about; the head is already consumed, so only
    // length - got bytes remain to pass over.
    if (equals == std::string_view::npos) {
        bytes.Skip(length - got);
        return;
    }
    const std::string_view key = start.substr(0, equals);
    // For "TITLE=Hello" the length is 11 and equals is 5, which leaves 5 bytes of value.
    const uint32_t valueBytes = length - static_cast<uint32_t>(equals) - 1;
    const bool picture = KeyIs(key, kPictureKey);
    // The limit is tested before value is resized, so a huge declared length never leads to a huge
    // allocation.
    if ((!picture && !visitor.WantsText(key)) ||
        valueBytes > (picture ? kMaxPictureText : kMaxTagTextBytes)) {
        bytes.Skip(length - got);
        return;
    }
    // The part of the value read with the key.
    std::vector<uint8_t> value(head + equals + 1, head + got);
    int32_t type = kPictureUntyped;
    if (picture) {
        // The picture's type is its block's first word, the first eight characters of the base64.
        const size_t have = value.size();
        if (have < 8 && valueBytes >= 8) {
            value.resize(8);
            if (!bytes.Read(value.data() + have, static_cast<uint32_t>(8 - have))) {
                return;
            }
        }
        std::vector<uint8_t> first;
        // Eight characters decode to six bytes, enough for the four-byte type: "AAAAAwAA" starts
        // with 00 00 00 03, type 3. A start that does not decode leaves the type at
        // kPictureUntyped.
        if (DecodeBase64(std::span(value).first(std::min<size_t>(8, value.size())), first) &&
            first.size() >= 4) {
            type = static_cast<int32_t>(Big32(first.data()));
        }
        if (!visitor.WantsPicture(type)) {
            // value holds what has been read of the picture so far, so only the remainder is
            // skipped.
            bytes.Skip(valueBytes - static_cast<uint32_t>(value.size()));
            return;
        }
    }
    const size_t have = value.size();
    value.resize(valueBytes);
    if (!bytes.Read(value.data() + have, static_cast<uint32_t>(valueBytes - have))) {
        return;
    }
    if (!picture) {
        // The view points into the local buffer, so a visitor has to copy what it wants to keep.
        visitor.Text(key, std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
        return;
    }
    std::vector<uint8_t> block;
    std::vector<uint8_t> data;
    if (DecodeBase64(value, block) && ParseFlacPicture(block, type, data)) {
        visitor.Picture(type, std::move(data));
    }
}

} // namespace

void VisitVorbisComments(TagBytes& bytes, TagVisitor& visitor) {
    uint32_t vendor = 0;
    uint32_t count = 0;
    if (!bytes.ReadLittle32(vendor) || !bytes.Skip(vendor) || !bytes.ReadLittle32(count)) {
        return;
    }
    // The stored count sizes no allocation; if it is larger than the list, the first failed read
    // ends the loop.
    for (uint32_t i = 0; i < count && !visitor.Done(); ++i) {
        uint32_t length = 0;
        if (!bytes.ReadLittle32(length)) {
            return;
        }
        uint8_t head[kKeyBytes];
        // Capped by the entry's own length, so that a short entry's head does not run into the
        // next length word.
        const uint32_t got = std::min(length, kKeyBytes);
        if (!bytes.Read(head, got)) {
            return;
        }
        VisitEntry(bytes, visitor, head, got, length);
    }
}

bool ParseFlacPicture(std::span<const uint8_t> block, int32_t& type, std::vector<uint8_t>& picture) {
    size_t at = 0;
    auto word = [&](uint32_t& value) {
        // Comparing the bytes left, rather than at + 4, cannot overflow, but it relies on at never
        // being beyond the block's end.
        if (block.size() - at < 4) {
            return false;
        }
        value = Big32(block.data() + at);
        at += 4;
        return true;
    };
    uint32_t kind = 0;
    uint32_t mimeBytes = 0;
    uint32_t descriptionBytes = 0;
    uint32_t dataBytes = 0;
    if (!word(kind) || !word(mimeBytes) || block.size() - at < mimeBytes) {
        return false;
    }
    at += mimeBytes;
    if (!word(descriptionBytes) || block.size() - at < descriptionBytes) {
        return false;
    }
    at += descriptionBytes + 16; // width, height, depth, colours
    // The 16 bytes were added without a check, so at is tested before word subtracts it from the
    // size. A picture without data counts as a failure.
    if (at > block.size() || !word(dataBytes) || block.size() - at < dataBytes || dataBytes == 0) {
        return false;
    }
    // The outputs are set only after all checks, so a failed parse leaves the caller's values
    // alone.
    type = static_cast<int32_t>(kind);
    picture.assign(block.begin() + static_cast<std::ptrdiff_t>(at),
                   block.begin() + static_cast<std::ptrdiff_t>(at + dataBytes));
    return true;
}

bool DecodeBase64(std::span<const uint8_t> text, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int32_t held = 0;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') {
        --end;
    }
    for (size_t i = 0; i < end; ++i) {
        const int32_t value = Base64Value(text[i]);
        if (value < 0) {
            // out may already hold decoded bytes at this point, so its content counts only when
            // the result is true.
            return false;
        }
        // held is the number of low bits not yet written out; older bits simply shift out at the
        // top.
        bits = bits << 6 | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // For "TWE=", T and W give 12 bits, of which the upper 8 are 77; E brings the 4 left
            // to 10 and gives 97. The last 2 bits are dropped.
            out.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    return true;
}

} // namespace zeplo
