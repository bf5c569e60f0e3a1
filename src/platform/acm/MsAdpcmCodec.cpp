#include <algorithm>
#include <vector>

#include "platform/acm/Codec.h"

namespace zeplo {

namespace {

constexpr int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};

// The seven predictor pairs every Microsoft ADPCM file starts with.
constexpr int16_t kStandardCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                 {240, 0}, {460, -208}, {392, -232}};

struct Coefficients {
    int32_t First;
    int32_t Second;
};

constexpr int32_t kMaxDelta = 1 << 24;

struct MsChannel {
    Coefficients Coef;
    int32_t Delta;
    int32_t Sample1;
    int32_t Sample2;

    int16_t Expand(uint8_t nibble) {
        int64_t predicted =
            (static_cast<int64_t>(Sample1) * Coef.First + static_cast<int64_t>(Sample2) * Coef.Second) >> 8;
        int32_t signedNibble = nibble & 8 ? nibble - 16 : nibble;
        int32_t sample = static_cast<int32_t>(
            std::clamp<int64_t>(predicted + int64_t{signedNibble} * Delta, -32768, 32767));
        Sample2 = Sample1;
        Sample1 = sample;
        // A damaged block can drive the step up without end; far beyond the sample range it only saturates.
        Delta = std::clamp((kAdaptation[nibble] * int64_t{Delta}) >> 8, int64_t{16}, int64_t{kMaxDelta});
        return static_cast<int16_t>(sample);
    }
};

int16_t Read16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Microsoft ADPCM: per block a header of predictor index, delta and the two first samples for each
// channel (the second sample is played first), then one nibble per sample, high nibble first, the
// channels interleaved.
class MsAdpcmCodec final : public BlockCodec {
public:
    MsAdpcmCodec(uint16_t channels, uint32_t blockAlign, uint32_t framesPerBlock,
                 std::vector<Coefficients> coefficients)
        : BlockCodec(blockAlign, framesPerBlock, channels), coefficients_(std::move(coefficients)) {}

private:
    uint32_t DecodeBlock(std::span<const uint8_t> blockBytes, int16_t* out) const override {
        const uint8_t* block = blockBytes.data();
        const auto bytes = static_cast<uint32_t>(blockBytes.size());
        uint32_t channels = Channels();
        if (channels == 0 || bytes < 7 * channels) {
            return 0;
        }
        MsChannel state[2];
        for (uint32_t c = 0; c < channels; ++c) {
            // An index beyond the table is a damaged block; the first pair keeps it decodable.
            uint8_t index = block[c];
            state[c].Coef = coefficients_[index < coefficients_.size() ? index : 0];
            state[c].Delta = Read16(block + channels + 2 * c);
            state[c].Sample1 = Read16(block + 3 * channels + 2 * c);
            state[c].Sample2 = Read16(block + 5 * channels + 2 * c);
            out[c] = static_cast<int16_t>(state[c].Sample2);
            out[channels + c] = static_cast<int16_t>(state[c].Sample1);
        }
        uint32_t nibbles = (bytes - 7 * channels) * 2;
        nibbles -= nibbles % channels;
        nibbles = std::min(nibbles, (UnitFrames() - 2) * channels);
        const uint8_t* data = block + 7 * channels;
        int16_t* target = out + 2 * channels;
        for (uint32_t n = 0; n < nibbles; ++n) {
            uint8_t byte = data[n / 2];
            uint8_t nibble = n % 2 == 0 ? byte >> 4 : byte & 0x0F;
            target[n] = state[n % channels].Expand(nibble);
        }
        return 2 + nibbles / channels;
    }

    std::vector<Coefficients> coefficients_;
};

} // namespace

std::unique_ptr<Codec> CreateMsAdpcmCodec(const WaveFormatChunk& format) {
    uint32_t channels = format.Format.Channels;
    uint32_t blockAlign = format.Format.BlockAlign;
    if (format.ContainerBits != 4 || blockAlign < 7 * channels) {
        return nullptr;
    }
    uint32_t framesPerBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
    std::vector<Coefficients> coefficients;
    // The extension: samples per block (2), coefficient count (2), then the pairs.
    const auto& extra = format.Extra;
    if (extra.size() >= 4) {
        uint32_t declared = static_cast<uint16_t>(Read16(extra.data()));
        if (declared >= 2 && declared < framesPerBlock) {
            framesPerBlock = declared;
        }
        uint32_t count = static_cast<uint16_t>(Read16(extra.data() + 2));
        for (uint32_t i = 0; i < count && 4 + 4 * i + 4 <= extra.size(); ++i) {
            coefficients.push_back({Read16(extra.data() + 4 + 4 * i), Read16(extra.data() + 6 + 4 * i)});
        }
    }
    if (coefficients.empty()) {
        for (const auto& pair : kStandardCoefficients) {
            coefficients.push_back({pair[0], pair[1]});
        }
    }
    return std::make_unique<MsAdpcmCodec>(static_cast<uint16_t>(channels), blockAlign, framesPerBlock,
                                          std::move(coefficients));
}

} // namespace zeplo
