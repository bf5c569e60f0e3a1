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

// After a seek the decoder starts afresh too: its bit reservoir belongs to the old position.
void AnswerSeek(DecodeContext& context) {
    context.ResetAfterSeek();
    context.RecreateMpegDecoder();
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
        case Mp3Decoder::kOutputFull:
            // No ApplyPreamp: the decoder's subband gains carry the preamp already.
            draining = code == Mp3Decoder::kOutputFull;
            used += frameBytes;
            context.Cursor.Fill(produced);
            break;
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
            if (context.Finish(true, false) == 0) {
                continue;
            }
            return kPlayEnded;
        }
        uint32_t consumed = 0;
        DecodeBuffer(context, {buffer.get(), fill}, &consumed);
        std::memmove(buffer.get(), buffer.get() + consumed, fill - consumed);
        fill -= consumed;
    }
    return kPlayStopped;
}

} // namespace Mp3Source

} // namespace zeplo
