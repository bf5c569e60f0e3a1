/*
 * Parses a format chunk in one pass, resolving an extensible chunk to its real tag, and writes the
 * result only on success.
 */
#include "platform/acm/WaveFormat.h"

#include <cstring>

namespace zeplo {

namespace {

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Every standard sub-format GUID is the format tag followed by these 14 bytes.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

bool ReadWaveFormat(std::span<const uint8_t> chunk, WaveFormatChunk* out) {
    if (chunk.size() < 16) {
        return false;
    }
    WaveFormatChunk result{};
    // A 16-byte chunk has no extension size field, so ExtraSize stays 0 from the initialisation.
    std::memcpy(&result.Format, chunk.data(), 16);
    if (chunk.size() >= 18) {
        result.Format.ExtraSize = Read16(chunk.data() + 16);
        size_t available = chunk.size() - 18;
        // The declared size is cut to what the chunk holds: 22 declared in a 30-byte chunk leaves
        // 12. Extra borrows the caller's bytes and must not outlive them.
        size_t extra = result.Format.ExtraSize < available ? result.Format.ExtraSize : available;
        result.Extra = chunk.subspan(18, extra);
    }
    result.Tag = result.Format.FormatTag;
    result.ContainerBits = result.Format.BitsPerSample;
    if (result.Tag == kWaveFormatExtensible) {
        // valid bits (2), channel mask (4), sub-format GUID (16)
        if (result.Extra.size() < 22 || std::memcmp(result.Extra.data() + 8, kSubFormatTail, 14) != 0) {
            return false;
        }
        // The GUID starts at offset 6, its first two bytes being the tag.
        result.Tag = Read16(result.Extra.data() + 6);
        if (result.Tag == kWaveFormatExtensible) {
            return false;
        }
    }
    *out = result;
    return true;
}

} // namespace zeplo
