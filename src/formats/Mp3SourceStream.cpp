// The MPEG audio module on a network stream: detection from the first chunk and the stream loop.
#include <array>
#include <cstring>

#include "formats/Mp3Source.h"
#include "formats/StreamPlayer.h"

namespace zeplo {

namespace Mp3Source {

bool DetectStream(std::span<const uint8_t> chunk, FormatInfo& detected) {
    detected = {};
    const size_t length = chunk.size();
    for (size_t i = 0; i + 4 < length; ++i) {
        FormatInfo header;
        if (!MpegHeader::Parse(chunk.data() + i, header)) {
            continue;
        }
        const size_t next = i + static_cast<size_t>(header.FrameBytes);
        if (next + 4 < length && MpegHeader::IsSync(chunk.data() + next)) {
            detected = header;
            break;
        }
    }
    const FormatInfo& format = detected;
    return format.Version != 0 && format.Layer != 0 && format.SampleRate != 0 && format.Channels != 0;
}

void PlayStream(StreamContext& context) {
    std::array<uint8_t, StreamPlayer::kChunkBytes> buffer{};
    uint32_t fill = 0;
    // Bytes that decoded to nothing since the start: a whole prebuffer of them is no MPEG audio.
    uint64_t silentBytes = 0;
    bool sounded = false;
    const uint64_t giveUpBytes = uint64_t{context.Stream.PrebufferBlocks()} * kStreamBlockBytes;
    while (context.StopRequested.load() == 0) {
        if (StreamPlayer::WaitForData(context) == StreamPlayer::WaitResult::Ended) {
            return;
        }
        uint32_t got = 0;
        const bool more = context.Stream.Read(buffer.data() + fill, StreamPlayer::kChunkBytes - fill, &got);
        fill += got;
        uint32_t consumed = 0;
        Mp3Source::DecodeBuffer(context, {buffer.data(), fill}, &consumed);
        std::memmove(buffer.data(), buffer.data() + consumed, fill - consumed);
        fill -= consumed;
        if (!sounded) {
            sounded = context.Cursor.Filled() > 0 || !context.OutputRanDry();
            silentBytes += got;
            if (!sounded && silentBytes >= giveUpBytes) {
                StreamPlayer::Fail(context, StreamContext::StreamFailure::UnknownFormat);
                return;
            }
        }
        if (!more || got == 0) {
            context.Finish(true, false);
            return;
        }
    }
    context.Finish(false, false);
}

} // namespace Mp3Source

} // namespace zeplo
