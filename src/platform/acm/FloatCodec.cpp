/*
 * Converts interleaved 32-bit or 64-bit float samples to 16-bit PCM, one sample frame per unit,
 * through a single scaling function that works in double for both widths.
 */
#include <cmath>
#include <cstring>

#include "platform/acm/Codec.h"

namespace zeplo {

namespace {

int16_t FloatToSample(double value) {
    // Full scale is 1.0; what lies beyond saturates, and NaN becomes silence.
    if (!(value == value)) {
        return 0;
    }
    // Saturation is tested before the cast, since casting an out-of-range double is undefined: 0.5
    // gives 16384, while 1.0 scales to 32768 and is held at 32767.
    double scaled = std::nearbyint(value * 32768.0);
    if (scaled >= 32767.0) {
        return 32767;
    }
    if (scaled <= -32768.0) {
        return -32768;
    }
    return static_cast<int16_t>(scaled);
}

// IEEE float samples of 32 or 64 bits.
template <typename Float> class FloatCodec final : public Codec {
public:
    explicit FloatCodec(uint16_t channels) : Codec(channels * sizeof(Float), 1, channels) {}

    uint32_t Decode(std::span<const uint8_t> encoded, int16_t* out) const override {
        const uint8_t* source = encoded.data();
        const auto bytes = static_cast<uint32_t>(encoded.size());
        uint32_t frames = bytes / UnitBytes();
        uint32_t samples = frames * Channels();
        for (uint32_t i = 0; i < samples; ++i) {
            Float value;
            // Copied bytewise because the source may not be aligned for Float.
            std::memcpy(&value, source + i * sizeof(Float), sizeof(Float));
            out[i] = FloatToSample(static_cast<double>(value));
        }
        return frames;
    }
};

} // namespace

std::unique_ptr<Codec> CreateFloatCodec(const WaveFormatChunk& format) {
    uint16_t channels = format.Format.Channels;
    // The block align must match tightly packed samples, 8 bytes for 32-bit stereo, because Decode
    // steps through the data without gaps.
    if (format.ContainerBits == 32 && format.Format.BlockAlign == channels * 4) {
        return std::make_unique<FloatCodec<float>>(channels);
    }
    if (format.ContainerBits == 64 && format.Format.BlockAlign == channels * 8) {
        return std::make_unique<FloatCodec<double>>(channels);
    }
    return nullptr;
}

} // namespace zeplo
