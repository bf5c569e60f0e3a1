#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "formats/DecodeContext.h"
#include "formats/OggSource.h"

namespace zeplo {

class StreamContext;
struct OggStreamCodec;

// A push-mode Ogg Vorbis decoder for network streams over Tremor's framing and synthesis: the caller
// reads into the window it offers, and each step decodes what has arrived into an output buffer,
// following chained logical streams. It is the stream's module state.
class OggStreamDecoder final : public ModuleState {
public:
    static constexpr uint32_t kWindowBytes = 4096;
    // Decode step results.
    static constexpr int32_t kMoreData = 0;
    static constexpr int32_t kOutputFull = 1;
    static constexpr int32_t kError = -2;

    OggStreamDecoder();
    ~OggStreamDecoder() override;
    OggStreamDecoder(const OggStreamDecoder&) = delete;
    OggStreamDecoder& operator=(const OggStreamDecoder&) = delete;

    // Takes the first bytes of the stream: true when they start with a Vorbis identification header.
    bool Begin(std::span<const uint8_t> chunk);
    // Where the caller reads next, and how much: WindowCount is kWindowBytes when the decoder wants up
    // to that many bytes (the caller sets it to the bytes it read), 0 when it must not read now.
    uint8_t* WindowData() const { return window_; }
    uint32_t WindowCount = 0;
    // Decodes into output: kMoreData, kOutputFull or kError, with the bytes written in produced.
    int32_t Decode(std::span<uint8_t> output, uint32_t* produced);
    int32_t Channels() const;
    int32_t SampleRate() const;
    int32_t NominalBitrate() const;
    // The comments of a set of stream headers, once per set: true the first time after they are read.
    bool TakeNewComments(OggComments& out);

private:
    int32_t ReadHeaders();
    bool StartLogicalStream();
    void EndLogicalStream();
    void RequestWindow();
    // Writes waiting frames into output; true when none is left waiting.
    bool WritePending(std::span<uint8_t>& output, uint32_t* produced);
    bool Synthesize();

    std::unique_ptr<OggStreamCodec> codec_;
    uint8_t* window_ = nullptr;
    int32_t headers_ = 0; // further header packets read: 0..2, -1 after an error
    bool ended_ = false;  // the last logical stream ended; the next may follow
    bool lastPageEos_ = false;
    bool newComments_ = false;
};

namespace OggStream {
// The chunk (4096 bytes at most) starts a Vorbis stream: the decoder becomes the stream's state and
// FormatInfo describes it.
bool DetectStream(StreamContext& context, std::span<const uint8_t> chunk);
// The stream loop after the detection chunk; it ends through Finish.
void PlayStream(StreamContext& context, std::span<const uint8_t> chunk);
} // namespace OggStream

} // namespace zeplo
