// The MPEG audio module on the decoder thread: the decode step and the file play loop.
#include <cstring>
#include <memory>
#include <new>

#include "formats/Mp3Decoder.h"
#include "formats/Mp3Source.h"

namespace zeplo {

namespace {

constexpr uint32_t kInputBytes = 16384;
constexpr uint32_t kFallbackInputBytes = 2048;

bool MatchesStream(const uint8_t* bytes, const FormatInfo& format) {
    FormatInfo header;
    return MpegHeader::Parse(bytes, header) && MpegHeader::SameStream(header, format);
}

// After a seek the decoder starts afresh too: its bit reservoir belongs to the old position. Called
// holding DecodeLock, under which Seek placed the cut.
void TakeCut(DecodeContext& context) {
    if (Mp3State* state = context.StateAs<Mp3State>()) {
        state->Active = state->Pending;
        state->BufferStart = context.Reader.Seek(0, SeekOrigin::Current);
        state->DiscardingFrame = false;
        state->MusicEnded = false;
    }
}

void AnswerSeek(DecodeContext& context) {
    context.ResetAfterSeek();
    context.RecreateMpegDecoder();
    TakeCut(context);
}

// Keeps of the bytes a decode just wrote at the cursor only the music's: none of a frame before the
// cut, then not the samples before the target, and nothing past the trimmed end. Without the
// module's state (a network stream) everything is kept.
uint32_t KeepMusic(DecodeContext& context, uint32_t frameStart, bool newFrame, uint32_t produced) {
    Mp3State* state = context.StateAs<Mp3State>();
    if (state == nullptr || produced == 0) {
        return produced;
    }
    if (newFrame) {
        state->DiscardingFrame = state->BufferStart + frameStart < state->Active.DiscardBefore;
    }
    if (state->DiscardingFrame || state->MusicEnded) {
        return 0;
    }
    const uint32_t frameBytes = static_cast<uint32_t>(context.Format.Channels) * 2;
    uint8_t* at = context.Cursor.Free().data();
    uint32_t frames = produced / frameBytes;
    const uint32_t skip = std::min(state->Active.Skip, frames);
    if (skip != 0) {
        std::memmove(at, at + skip * frameBytes, (frames - skip) * frameBytes);
        state->Active.Skip -= skip;
        frames -= skip;
    }
    if (state->Trim.CutEnd) {
        const uint32_t total = context.TotalFrames.load();
        const uint32_t left = total > state->Active.Heard ? total - state->Active.Heard : 0;
        frames = std::min(frames, left);
        state->MusicEnded = frames == left;
    }
    state->Active.Heard += frames;
    return frames * frameBytes;
}

} // namespace

namespace Mp3Source {

int32_t DecodeBuffer(DecodeContext& context, std::span<const uint8_t> input, uint32_t* consumed) {
    const uint8_t* bytes = input.data();
    const auto length = static_cast<uint32_t>(std::min<size_t>(input.size(), UINT32_MAX));
    uint32_t used = 0;
    *consumed = 0;
    bool draining = false;
    for (;;) {
        if (context.StopRequested.load() != 0) {
            return 0;
        }
        if (!context.Cursor.HasBuffer() || context.Cursor.Space() == 0) {
            context.NextBuffer();
            if (context.SeekRequested.load() != 0 || context.StopRequested.load() != 0 ||
                !context.Cursor.HasBuffer()) {
                return 0;
            }
        }
        if (!draining) {
            if (length < 4 || used > length - 4) {
                return 1;
            }
            if (!MpegHeader::IsSync(bytes + used)) {
                // Resynchronise on a header of this stream; the last four bytes are kept for the next read.
                while (used < length - 4 && !MatchesStream(bytes + used, context.Format)) {
                    ++used;
                    *consumed = used;
                }
            }
        }
        uint32_t frameBytes = 0;
        uint32_t produced = 0;
        const bool newFrame = !draining;
        const int32_t code = context.DecodeMpeg({bytes + used, draining ? 0 : length - used},
                                                context.Cursor.Free(), &frameBytes, &produced);
        switch (code) {
        case Mp3Decoder::kFatalError:
            context.RecreateMpegDecoder();
            ++used;
            break;
        case Mp3Decoder::kRecoverableError:
            ++used;
            break;
        case Mp3Decoder::kFrameDone:
        case Mp3Decoder::kOutputFull: {
            // Only the track's gain: the decoder's subband gains carry the preamp already.
            draining = code == Mp3Decoder::kOutputFull;
            const uint32_t kept = KeepMusic(context, used, newFrame, produced);
            context.ApplyReplayGain(context.Cursor.Free().first(kept));
            context.Cursor.Fill(kept);
            used += frameBytes;
            break;
        }
        default:
            break;
        }
        *consumed = used;
        if (code == Mp3Decoder::kNeedInput && !draining) {
            return 1;
        }
    }
}

int32_t PlayFile(DecodeContext& context) {
    uint32_t capacity = kInputBytes;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity]);
    if (!buffer) {
        capacity = kFallbackInputBytes;
        buffer.reset(new (std::nothrow) uint8_t[capacity]);
        if (!buffer) {
            return kPlayError;
        }
    }
    uint32_t fill = 0;
    bool guarded = false; // the guard bytes follow the last byte of the file
    {
        CountedLockGuard guard(context.DecodeLock);
        TakeCut(context);
    }
    Mp3State* state = context.StateAs<Mp3State>();
    while (context.StopRequested.load() == 0) {
        bool end = false;
        {
            CountedLockGuard guard(context.DecodeLock);
            if (context.SeekRequested.load() != 0) {
                AnswerSeek(context);
                fill = 0;
                guarded = false;
                continue;
            }
            uint32_t got = 0;
            if (!context.Reader.Read(buffer.get() + fill, capacity - fill, &got)) {
                return kPlayError;
            }
            fill += got;
            if (got == 0) {
                // libmad decodes a frame only once it sees the start of the next: zeros behind the
                // last frame let it through.
                end = guarded || capacity - fill < Mp3Decoder::kGuardBytes;
                if (!end) {
                    std::memset(buffer.get() + fill, 0, Mp3Decoder::kGuardBytes);
                    fill += Mp3Decoder::kGuardBytes;
                    guarded = true;
                }
            }
        }
        if (end) {
            return kPlayEnded;
        }
        uint32_t consumed = 0;
        DecodeBuffer(context, {buffer.get(), fill}, &consumed);
        if (state != nullptr && state->MusicEnded) {
            return kPlayEnded; // the padding behind the music is not played
        }
        std::memmove(buffer.get(), buffer.get() + consumed, fill - consumed);
        fill -= consumed;
        if (state != nullptr) {
            state->BufferStart += consumed;
        }
    }
    return kPlayStopped;
}

} // namespace Mp3Source

} // namespace zeplo
