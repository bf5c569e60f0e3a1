/*
 * Turns source reads that may come back short into all-or-nothing ones, builds words and vectors
 * on top of them, and holds a file region to its byte budget, which shrinks only after a read or
 * seek has succeeded.
 */
#include "formats/TagBytes.h"

#include "input/ByteSource.h"

namespace zeplo {

bool ReadExactly(ByteSource& source, uint8_t* out, uint32_t count) {
    while (count > 0) {
        uint32_t got = 0;
        // A read that succeeds with 0 bytes must also end the loop, since count would no longer
        // shrink.
        if (!source.Read(out, count, &got) || got == 0) {
            return false;
        }
        out += got;
        count -= got;
    }
    return true;
}

bool TagBytes::ReadLittle32(uint32_t& value) {
    uint8_t b[4];
    if (!Read(b, 4)) {
        return false;
    }
    // Lowest byte first: 01 02 00 00 gives 0x0201, which is 513.
    value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
}

bool TagBytes::ReadBig32(uint32_t& value) {
    uint8_t b[4];
    if (!Read(b, 4)) {
        return false;
    }
    value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    return true;
}

bool TagBytes::ReadInto(std::vector<uint8_t>& out, uint32_t count) {
    out.resize(count);
    return Read(out.data(), count);
}

bool FileTagBytes::Read(uint8_t* out, uint32_t count) {
    if (count > left_ || !ReadExactly(file_, out, count)) {
        return false;
    }
    left_ -= count;
    return true;
}

bool FileTagBytes::Skip(uint32_t count) {
    if (count > left_ || file_.Seek(count, SeekOrigin::Current) == NoPosition) {
        return false;
    }
    left_ -= count;
    return true;
}

} // namespace zeplo
