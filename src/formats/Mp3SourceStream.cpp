// The MPEG audio module on a network stream: detection from the first chunk and the stream loop.
#include <algorithm>
#include <array>
#include <cstring>

#include "formats/Mp3Source.h"
#include "formats/StreamPlayer.h"

namespace zeplo {

namespace Mp3Source {

// Frames in a row, alike in version, layer, rate and channels, that make a chunk MPEG audio. Two
// headers a frame apart turn up by chance in other audio (an AAC station shows one such pair in every
// 50 KB or so); four hardly ever do. Where frames are so large that fewer fit in the chunk, three that
// run to its end are taken.
constexpr int32_t kFramesInARow = 4;
constexpr int32_t kFramesToTheEnd = 3;

namespace {

bool Alike(const FormatInfo& a, const FormatInfo& b) {
    return MpegHeader::SameStream(a, b) && a.Channels == b.Channels;
}

} // namespace

bool DetectStream(std::span<const uint8_t> chunk, FormatInfo& detected) {
    detected = {};
    const size_t length = chunk.size();
    for (size_t i = 0; i + 4 <= length; ++i) {
        FormatInfo first;
        if (!MpegHeader::Parse(chunk.data() + i, first)) {
            continue;
        }
        int32_t run = 1;
        size_t next = i + static_cast<size_t>(first.FrameBytes);
        bool broken = false;
        while (run < kFramesInARow && next + 4 <= length) {
            FormatInfo frame;
            if (!MpegHeader::Parse(chunk.data() + next, frame) || !Alike(first, frame)) {
                broken = true;
                break;
            }
            ++run;
            next += static_cast<size_t>(frame.FrameBytes);
        }
        if (run == kFramesInARow || (!broken && run >= kFramesToTheEnd)) {
            detected = first;
            return true;
        }
    }
    return false;
}

void PlayStream(StreamContext& context, std::span<const uint8_t> chunk) {
    std::array<uint8_t, StreamPlayer::kChunkBytes> buffer{};
    // The detection chunk is decoded too: at 24 kbit/s it holds more than a second of audio, which a
    // listener would otherwise wait for a second time.
    uint32_t fill = static_cast<uint32_t>(std::min(chunk.size(), buffer.size()));
    std::memcpy(buffer.data(), chunk.data(), fill);
    // Bytes that decoded to nothing since the start: a whole prebuffer of them is no MPEG audio.
    uint64_t silentBytes = 0;
    bool sounded = false;
    const uint64_t giveUpBytes = uint64_t{context.Stream.PrebufferBlocks()} * kStreamBlockBytes;
    while (context.StopRequested.load() == 0) {
        // A full buffer (the detection chunk) is decoded before anything more is read.
        const bool room = fill < buffer.size();
        uint32_t got = 0;
        bool more = true;
        if (room) {
            if (StreamPlayer::WaitForData(context) == StreamPlayer::WaitResult::Ended) {
                return;
            }
            more = context.Stream.Read(buffer.data() + fill, StreamPlayer::kChunkBytes - fill, &got);
            fill += got;
        }
        uint32_t consumed = 0;
        Mp3Source::DecodeBuffer(context, {buffer.data(), fill}, &consumed);
        std::memmove(buffer.data(), buffer.data() + consumed, fill - consumed);
        fill -= consumed;
        if (!sounded) {
            sounded = context.Cursor.Filled() > 0 || !context.OutputRanDry();
            silentBytes += room ? got : StreamPlayer::kChunkBytes;
            if (!sounded && silentBytes >= giveUpBytes) {
                StreamPlayer::Fail(context, StreamContext::StreamFailure::UnknownFormat);
                return;
            }
        }
        if (room && (!more || got == 0)) {
            // Only the station's own close ends the playback here; a connection that broke off is taken
            // up again by the wait above.
            if (!context.Stream.EndOfStream()) {
                continue;
            }
            if (context.Finish(true, false) != 0) {
                return;
            }
            // A seek emptied the output during the drain: the loop runs on, as a file's does, and
            // with nothing left to play it finishes again.
            context.ResetAfterSeek();
        }
    }
    context.Finish(false, false);
}

} // namespace Mp3Source

} // namespace zeplo
