#include <cstring>

#include "platform/acm/Codec.h"

namespace zeplo {

namespace {

// Integer PCM of 8 to 32 bits in containers of 1 to 4 bytes, reduced to its top 16 bits. Samples are
// left-justified in their container, so the container width alone decides the shift.
class PcmCodec final : public Codec {
public:
    PcmCodec(uint16_t channels, uint32_t sampleBytes)
        : Codec(channels * sampleBytes, 1, channels), sampleBytes_(sampleBytes) {}

    uint32_t Decode(std::span<const uint8_t> encoded, int16_t* out) const override {
        const uint8_t* source = encoded.data();
        const auto bytes = static_cast<uint32_t>(encoded.size());
        uint32_t frames = bytes / UnitBytes();
        uint32_t samples = frames * Channels();
        switch (sampleBytes_) {
        case 1:
            for (uint32_t i = 0; i < samples; ++i) {
                out[i] = static_cast<int16_t>((source[i] - 128) * 256);
            }
            break;
        case 2:
            std::memcpy(out, source, samples * 2);
            break;
        default:
            // The top two bytes of a little-endian sample of three or four bytes.
            for (uint32_t i = 0; i < samples; ++i) {
                const uint8_t* p = source + i * sampleBytes_ + (sampleBytes_ - 2);
                out[i] = static_cast<int16_t>(p[0] | (p[1] << 8));
            }
            break;
        }
        return frames;
    }

private:
    uint32_t sampleBytes_;
};

} // namespace

std::unique_ptr<Codec> CreatePcmCodec(const WaveFormatChunk& format) {
    uint32_t bits = format.ContainerBits;
    if (bits == 0 || bits > 32 || bits % 8 != 0) {
        return nullptr;
    }
    uint32_t sampleBytes = bits / 8;
    if (format.Format.BlockAlign != format.Format.Channels * sampleBytes) {
        return nullptr;
    }
    return std::make_unique<PcmCodec>(format.Format.Channels, sampleBytes);
}

} // namespace zeplo
