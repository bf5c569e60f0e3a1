#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/acm/WaveFormat.h"

namespace zeplo {

// One decoder from a wave format to interleaved 16-bit PCM. Data is decoded in units: a block for the
// ADPCM codecs, one sample frame for the sample codecs. Codecs keep no state between units, so a reset
// of the stream needs nothing from them.
class Codec {
public:
    virtual ~Codec() = default;

    uint32_t UnitBytes() const { return unitBytes_; }
    uint32_t UnitFrames() const { return unitFrames_; }
    uint16_t Channels() const { return channels_; }

    // Decodes the source into `out`, which holds at least UnitFrames() frames for every unit begun.
    // Block codecs decode a short last block as far as it goes; sample codecs decode whole frames
    // only. Returns the frames written.
    virtual uint32_t Decode(std::span<const uint8_t> source, int16_t* out) const = 0;

    // Sample codecs take whole frames only; a block codec also decodes a shortened last block.
    bool WholeUnitsOnly() const { return unitFrames_ == 1; }

protected:
    Codec(uint32_t unitBytes, uint32_t unitFrames, uint16_t channels)
        : unitBytes_(unitBytes), unitFrames_(unitFrames), channels_(channels) {}

private:
    uint32_t unitBytes_;
    uint32_t unitFrames_;
    uint16_t channels_;
};

// A codec whose units are blocks that decode on their own: Decode walks the blocks, the last one
// perhaps short, and stops at the first that yields nothing.
class BlockCodec : public Codec {
public:
    uint32_t Decode(std::span<const uint8_t> source, int16_t* out) const final {
        uint32_t frames = 0;
        while (!source.empty()) {
            const std::span<const uint8_t> block = source.first(std::min<size_t>(source.size(), UnitBytes()));
            const uint32_t decoded = DecodeBlock(block, out + frames * Channels());
            if (decoded == 0) {
                break;
            }
            frames += decoded;
            source = source.subspan(block.size());
        }
        return frames;
    }

protected:
    using Codec::Codec;
    // Decodes one block of at most UnitBytes() bytes; returns the frames written.
    virtual uint32_t DecodeBlock(std::span<const uint8_t> block, int16_t* out) const = 0;
};

// Each returns null when it does not handle the format. The format's channel count is 1 or 2.
std::unique_ptr<Codec> CreatePcmCodec(const WaveFormatChunk& format);
std::unique_ptr<Codec> CreateFloatCodec(const WaveFormatChunk& format);
std::unique_ptr<Codec> CreateG711Codec(const WaveFormatChunk& format);
std::unique_ptr<Codec> CreateImaAdpcmCodec(const WaveFormatChunk& format);
std::unique_ptr<Codec> CreateMsAdpcmCodec(const WaveFormatChunk& format);

// The codec for any format the layer converts, or null.
std::unique_ptr<Codec> CreateCodec(const WaveFormatChunk& format);

} // namespace zeplo
