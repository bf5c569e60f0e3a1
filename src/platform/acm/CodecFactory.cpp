#include "platform/acm/Codec.h"

namespace zeplo {

std::unique_ptr<Codec> CreateCodec(const WaveFormatChunk& format) {
    // The output has one or two channels; anything else would be played as noise.
    if (format.Format.Channels < 1 || format.Format.Channels > 2 || format.Format.SamplesPerSec == 0) {
        return nullptr;
    }
    switch (format.Tag) {
    case kWaveFormatPcm:
        return CreatePcmCodec(format);
    case kWaveFormatIeeeFloat:
        return CreateFloatCodec(format);
    case kWaveFormatALaw:
    case kWaveFormatMuLaw:
        return CreateG711Codec(format);
    case kWaveFormatImaAdpcm:
        return CreateImaAdpcmCodec(format);
    case kWaveFormatMsAdpcm:
        return CreateMsAdpcmCodec(format);
    default:
        return nullptr;
    }
}

} // namespace zeplo
