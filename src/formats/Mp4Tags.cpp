// The iTunes-style item list of an MPEG-4 file (moov, udta, meta, ilst): freeform "----" texts and
// "covr" pictures, found by walking atom headers and passing over everything else.
#include <cstring>
#include <string>
#include <vector>

#include "formats/ContainerTags.h"
#include "formats/TagBytes.h"
#include "formats/TagVisitor.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

// More children than any atom of the path has: a damaged file's walk ends here.
constexpr int32_t kMaxChildren = 4096;
constexpr uint32_t kDataHeadBytes = 8; // the data atom's type word and locale

struct Atom {
    char Type[4] = {};
    uint64_t Body = 0;
    uint64_t End = 0;
    bool Is(const char* type) const { return std::memcmp(Type, type, 4) == 0; }
};

uint32_t Big32(const uint8_t* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// The atom whose header starts at at, inside a parent that ends at end.
bool ReadAtom(ByteSource& file, uint64_t at, uint64_t end, Atom& atom) {
    uint8_t header[16];
    if (end - at < 8 || file.Seek(static_cast<int64_t>(at), SeekOrigin::Begin) != at ||
        !ReadExactly(file, header, 8)) {
        return false;
    }
    std::memcpy(atom.Type, header + 4, 4);
    uint64_t size = Big32(header);
    atom.Body = at + 8;
    if (size == 1) { // a 64-bit size follows
        if (end - at < 16 || !ReadExactly(file, header + 8, 8)) {
            return false;
        }
        size = uint64_t{Big32(header + 8)} << 32 | Big32(header + 12);
        atom.Body = at + 16;
    } else if (size == 0) { // to the end of its parent
        size = end - at;
    }
    atom.End = at + size;
    return size >= atom.Body - at && size <= end - at;
}

// The first child of that type in the body between begin and end.
bool FindChild(ByteSource& file, uint64_t begin, uint64_t end, const char* type, Atom& child) {
    uint64_t at = begin;
    for (int32_t i = 0; i < kMaxChildren && ReadAtom(file, at, end, child); ++i) {
        if (child.Is(type)) {
            return true;
        }
        at = child.End;
    }
    return false;
}

// The payload of the first "data" atom of an item, at most limit bytes; false when it is longer.
bool ReadData(ByteSource& file, const Atom& item, uint32_t limit, std::vector<uint8_t>& payload) {
    Atom data;
    if (!FindChild(file, item.Body, item.End, "data", data) || data.End - data.Body < kDataHeadBytes ||
        data.End - data.Body - kDataHeadBytes > limit) {
        return false;
    }
    FileTagBytes bytes(file, data.End - data.Body);
    return file.Seek(static_cast<int64_t>(data.Body), SeekOrigin::Begin) == data.Body &&
           bytes.Skip(kDataHeadBytes) &&
           bytes.ReadInto(payload, static_cast<uint32_t>(data.End - data.Body - kDataHeadBytes));
}

// A freeform item: "mean" (whose name space), "name" and "data".
void VisitFreeform(ByteSource& file, const Atom& item, TagVisitor& visitor) {
    Atom name;
    std::vector<uint8_t> text;
    if (!FindChild(file, item.Body, item.End, "name", name) || name.End - name.Body < 4 ||
        name.End - name.Body > 4 + 255) {
        return;
    }
    FileTagBytes bytes(file, name.End - name.Body);
    if (file.Seek(static_cast<int64_t>(name.Body), SeekOrigin::Begin) != name.Body || !bytes.Skip(4) ||
        !bytes.ReadInto(text, static_cast<uint32_t>(name.End - name.Body - 4))) {
        return;
    }
    const std::string key(text.begin(), text.end());
    std::vector<uint8_t> value;
    if (visitor.WantsText(key) && ReadData(file, item, kMaxTagTextBytes, value)) {
        visitor.Text(key, std::string(value.begin(), value.end()));
    }
}

} // namespace

bool VisitMp4Tags(ByteSource& file, TagVisitor& visitor) {
    uint8_t head[8];
    const uint64_t size = file.GetSize();
    if (file.Seek(0, SeekOrigin::Begin) != 0 || !ReadExactly(file, head, 8) ||
        std::memcmp(head + 4, "ftyp", 4) != 0) {
        return false;
    }
    Atom moov;
    Atom udta;
    Atom meta;
    Atom ilst;
    if (!FindChild(file, 0, size, "moov", moov) || !FindChild(file, moov.Body, moov.End, "udta", udta) ||
        !FindChild(file, udta.Body, udta.End, "meta", meta)) {
        return true;
    }
    // iTunes writes "meta" as a full atom (a version and flags word before its children); QuickTime
    // files have none, and their first child, "hdlr", starts at once.
    uint8_t probe[8];
    uint64_t children = meta.Body;
    if (file.Seek(static_cast<int64_t>(meta.Body), SeekOrigin::Begin) == meta.Body &&
        ReadExactly(file, probe, 8) && std::memcmp(probe + 4, "hdlr", 4) != 0) {
        children += 4;
    }
    if (!FindChild(file, children, meta.End, "ilst", ilst)) {
        return true;
    }
    Atom item;
    uint64_t at = ilst.Body;
    for (int32_t i = 0; i < kMaxChildren && !visitor.Done() && ReadAtom(file, at, ilst.End, item); ++i) {
        if (item.Is("----")) {
            VisitFreeform(file, item, visitor);
        } else if (item.Is("covr") && visitor.WantsPicture(kPictureUntyped)) {
            std::vector<uint8_t> picture;
            if (ReadData(file, item, kMaxEmbeddedPictureBytes, picture) && !picture.empty()) {
                visitor.Picture(kPictureUntyped, std::move(picture));
            }
        }
        at = item.End;
    }
    return true;
}

} // namespace zeplo
