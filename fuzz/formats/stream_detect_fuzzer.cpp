// The stream format detection and the Ogg Vorbis stream decoder on arbitrary bytes, as a stream's
// first chunk and then the reads that follow it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/Mp3Source.h"
#include "formats/OggStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t chunk = std::min<size_t>(size, zeplo::OggStreamDecoder::kWindowBytes);
    zeplo::FormatInfo format;
    if (zeplo::Mp3Source::DetectStream({data, chunk}, format) &&
        (format.SampleRate <= 0 || format.Channels < 1 || format.Channels > 2 || format.FrameBytes <= 0)) {
        std::abort();
    }
    zeplo::OggStreamDecoder decoder;
    if (!decoder.Begin({data, chunk})) {
        return 0;
    }
    const auto channels = static_cast<uint32_t>(std::max(decoder.Channels(), 1));
    // An output buffer that is not a whole number of frames, so frames must wait for the next call.
    std::array<uint8_t, 4094> output{};
    size_t at = chunk;
    for (int steps = 0; steps < 4096; ++steps) {
        if (decoder.WindowCount != 0) {
            if (at >= size) {
                break;
            }
            const size_t take = std::min<size_t>(decoder.WindowCount, size - at);
            std::memcpy(decoder.WindowData(), data + at, take);
            decoder.WindowCount = static_cast<uint32_t>(take);
            at += take;
        }
        uint32_t produced = 0;
        const int32_t code = decoder.Decode(output, &produced);
        if (produced > output.size() || produced % (channels * 2) != 0) {
            std::abort();
        }
        if (code == zeplo::OggStreamDecoder::kError) {
            break;
        }
    }
    return 0;
}
