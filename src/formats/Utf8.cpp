/*
 * Decodes one UTF-8 sequence per turn into a code point, then writes it as one UTF-16 unit or a
 * surrogate pair, always keeping one unit back for the terminator.
 */
#include "formats/Utf8.h"

namespace zeplo {

namespace {

// Reads the count continuation bytes behind a lead byte into value; false when the source ends first.
bool ReadContinuation(const uint8_t*& p, int32_t count, uint32_t& value) {
    for (int32_t i = 0; i < count; ++i) {
        // The terminator is not consumed, so p never moves past the end of the source.
        if (*p == 0) {
            return false;
        }
        // Each byte adds six bits: C3 A9 starts with 3 from the lead, then 3 << 6 | 0x29 gives
        // 0xE9.
        value = (value << 6) | (*p++ & 0x3Fu);
    }
    return true;
}

} // namespace

int32_t Utf8ToWide(const char* source, char16_t* destination, int32_t capacity) {
    if (capacity <= 0) {
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(source);
    int32_t counted = 0;
    int32_t written = 0;
    while (*p != 0) {
        // Counted before the capacity test: "ab" with capacity 2 writes only "a" but returns 2.
        ++counted;
        if (written >= capacity - 1) {
            break;
        }
        const uint8_t lead = *p++;
        uint32_t value = 0;
        if (lead < 0x80) {
            value = lead;
        } else if (lead < 0xC0) {
            break;
        } else if (lead < 0xE0) {
            value = lead & 0x1Fu;
            if (!ReadContinuation(p, 1, value)) {
                break;
            }
        } else if (lead >= 0xF0 && lead < 0xF8) {
            value = lead & 0x07u;
            if (!ReadContinuation(p, 3, value)) {
                break;
            }
        } else {
            value = lead & 0x0Fu;
            if (!ReadContinuation(p, 2, value)) {
                break;
            }
        }
        if (value < 0x10000) {
            destination[written++] = static_cast<char16_t>(value);
            continue;
        }
        if (value > 0x10FFFF) {
            destination[written++] = 0xFFFD;
            continue;
        }
        // A pair is written whole or not at all: with capacity 3 and one unit written, 1 + 2 > 2
        // ends the text.
        if (written + 2 > capacity - 1) {
            break;
        }
        value -= 0x10000;
        // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
        destination[written++] = static_cast<char16_t>(0xD800 + (value >> 10));
        destination[written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    }
    destination[written] = 0;
    return counted;
}

} // namespace zeplo
