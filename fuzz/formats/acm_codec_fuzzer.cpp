// One codec of the conversion layer over arbitrary data. The input's first bytes choose the format
// (within the codec family the target is built for) and the output buffer size; the rest is data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/acm/AcmStream.h"

namespace {

constexpr uint16_t Tags[] = {FUZZ_TAGS};

constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zeplo;
    if (size < 8) {
        return 0;
    }
    uint16_t tag = Tags[data[0] % (sizeof(Tags) / sizeof(Tags[0]))];
    bool extensible = data[0] & 0x80;
    uint16_t channels = static_cast<uint16_t>(1 + (data[1] & 1));
    uint16_t blockAlign = static_cast<uint16_t>((data[2] | (data[3] << 8)) % 4097);
    uint16_t bits = data[4];
    uint32_t outputBytes = 1 + (data[5] | (data[6] << 8)) % 20000;
    uint8_t extraBytes = data[7] % 64;
    data += 8;
    size -= 8;
    if (size < extraBytes) {
        return 0;
    }

    WaveFormatEx head{
        extensible ? kWaveFormatExtensible : tag, channels, 22050, 22050u * blockAlign, blockAlign, bits, 0};
    std::vector<uint8_t> chunk(sizeof(head));
    std::vector<uint8_t> extra(data, data + extraBytes);
    if (extensible) {
        // valid bits, channel mask, then the sub-format GUID for the tag
        extra.assign(8, 0);
        extra[6] = static_cast<uint8_t>(tag);
        extra[7] = static_cast<uint8_t>(tag >> 8);
        extra.insert(extra.end(), kSubFormatTail, kSubFormatTail + 14);
        extra[0] = static_cast<uint8_t>(bits);
    }
    head.ExtraSize = static_cast<uint16_t>(extra.size());
    std::memcpy(chunk.data(), &head, sizeof(head));
    chunk.insert(chunk.end(), extra.begin(), extra.end());
    data += extraBytes;
    size -= extraBytes;

    WaveFormatEx target;
    if (!AcmStream::SuggestFormat(chunk, &target)) {
        return 0;
    }
    AcmStream stream;
    if (!stream.Open(chunk, target)) {
        __builtin_trap(); // what the suggestion accepts must open
    }
    std::vector<uint8_t> output(outputBytes);
    size_t read = 0;
    while (read < size || stream.HasPendingOutput()) {
        uint32_t want =
            static_cast<uint32_t>(std::min<size_t>(stream.SourceSizeFor(outputBytes), size - read));
        AcmStreamHeader header{data + read, want, 0, output.data(), outputBytes, 0};
        if (!stream.Convert(&header) || header.SourceUsed > want || header.DestinationUsed > outputBytes ||
            header.DestinationUsed % (2u * channels) != 0) {
            __builtin_trap();
        }
        read += want;
        if (header.DestinationUsed == 0) {
            break;
        }
    }
    return 0;
}
