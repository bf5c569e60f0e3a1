// Mp3Source::DecodeBuffer over arbitrary bytes, fed the way the file play loop feeds it.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/PlayerEngine.h"
#include "formats/Mp3Source.h"
#include "platform/audio/AudioBackends.h"

namespace {

class NullSink : public zeplo::AudioSink {
public:
    bool Begin(const zeplo::PcmFormat&) override { return true; }
    bool Write(std::span<const uint8_t>) override { return true; }
    void End() override {}
};

// The stream the decode step synchronises on: the first header in the data, else MPEG-1 layer III.
zeplo::FormatInfo StreamOf(const uint8_t* data, size_t size) {
    zeplo::FormatInfo format;
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (zeplo::MpegHeader::Parse(data + i, format)) {
            return format;
        }
    }
    const uint8_t fallback[4] = {0xFF, 0xFB, 0x90, 0x00};
    zeplo::MpegHeader::Parse(fallback, format);
    return format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zeplo;
    static PlayerEngine* engine = PlayerEngine::Create(CreateFileAudioBackend(std::make_shared<NullSink>()));
    engine->Format = StreamOf(data, size);
    if (engine->Output.Open(static_cast<uint32_t>(engine->Format.Channels),
                            static_cast<uint32_t>(engine->Format.SampleRate), 16) == 0) {
        return 0;
    }
    engine->Cursor.Start(engine->Output.BufferBytes());
    engine->Effects.Prepare(static_cast<uint32_t>(engine->Format.Channels),
                            static_cast<uint32_t>(engine->Format.SampleRate));
    // The play loop's 16 KB input buffer, the undecoded tail kept after each read.
    std::vector<uint8_t> buffer(16384);
    uint32_t fill = 0;
    size_t offset = 0;
    while (offset < size) {
        const size_t piece = std::min<size_t>(buffer.size() - fill, size - offset);
        if (piece == 0) {
            break; // the play loop's read of 0 bytes ends the data
        }
        std::memcpy(buffer.data() + fill, data + offset, piece);
        offset += piece;
        fill += static_cast<uint32_t>(piece);
        uint32_t consumed = 0;
        Mp3Source::DecodeBuffer(*engine, {buffer.data(), fill}, &consumed);
        if (consumed > fill) {
            __builtin_trap();
        }
        std::memmove(buffer.data(), buffer.data() + consumed, fill - consumed);
        fill -= consumed;
    }
    engine->QueueCurrent();
    engine->Effects.Release();
    engine->Output.Close();
    return 0;
}
