#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace zeplo {

// Wave format tags the conversion layer knows.
inline constexpr uint16_t kWaveFormatPcm = 0x0001;
inline constexpr uint16_t kWaveFormatMsAdpcm = 0x0002;
inline constexpr uint16_t kWaveFormatIeeeFloat = 0x0003;
inline constexpr uint16_t kWaveFormatALaw = 0x0006;
inline constexpr uint16_t kWaveFormatMuLaw = 0x0007;
inline constexpr uint16_t kWaveFormatImaAdpcm = 0x0011;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// The leading fields of a RIFF format chunk, laid out exactly as in the file (18 bytes, little-endian).
#pragma pack(push, 2)
struct WaveFormatEx {
    uint16_t FormatTag;
    uint16_t Channels;
    uint32_t SamplesPerSec;
    uint32_t AvgBytesPerSec;
    uint16_t BlockAlign;
    uint16_t BitsPerSample;
    uint16_t ExtraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);

// A format chunk read into fields: the tag is the effective one (the sub-format of an extensible
// chunk), and Extra points at the extension bytes that follow the 18-byte head inside the chunk.
struct WaveFormatChunk {
    WaveFormatEx Format;
    uint16_t Tag;
    uint16_t ContainerBits; // bits each sample occupies in the data
    std::span<const uint8_t> Extra;
};

// Reads a format chunk. False when it is shorter than the 16 bytes every format has, or when an
// extensible chunk lacks its 22-byte extension or names a sub-format outside the standard GUID family.
bool ReadWaveFormat(std::span<const uint8_t> chunk, WaveFormatChunk* out);

} // namespace zeplo
