// The MPEG audio module's operations on its decoding context: open, measure, seek, rewind, close and tags.
#include "formats/Mp3Source.h"

#include <memory>

#include "formats/Id3Tags.h"

namespace zeplo {

namespace {

bool SeekTo(ByteSource& file, uint64_t position) {
    return file.Seek(static_cast<int64_t>(position), SeekOrigin::Begin) != NoPosition;
}

// The frame at 1-based index target counted from the first frame; false when the walk fails.
bool FindFrameByCount(ByteSource& file, const FormatInfo& format, uint64_t audioStart, uint32_t target) {
    if (!SeekTo(file, audioStart) || FindMatchingSync(file, format.Version, format.Layer) == NoPosition) {
        return false;
    }
    uint32_t count = 0;
    for (;;) {
        uint8_t bytes[4];
        uint32_t got = 0;
        if (!file.Read(bytes, 4, &got) || got != 4) {
            return false;
        }
        FormatInfo header;
        if (MpegHeader::Parse(bytes, header)) {
            if (++count >= target) {
                return file.Seek(-4, SeekOrigin::Current) != NoPosition;
            }
            if (file.Seek(header.FrameBytes - 4, SeekOrigin::Current) == NoPosition) {
                return false;
            }
        } else if (file.Seek(-3, SeekOrigin::Current) == NoPosition ||
                   FindMatchingSync(file, format.Version, format.Layer) == NoPosition) {
            return false;
        }
    }
}

} // namespace

namespace Mp3Source {

bool Measure(DecodeContext& context) {
    Mp3Measure measure;
    const bool ok = context.Config.ExactMp3Length != 0 ? MeasureExact(context.Reader, measure)
                                                       : MeasureQuick(context.Reader, measure);
    context.Format = measure.Format;
    context.TotalFrames.store(measure.TotalFrames);
    auto state = std::make_unique<Mp3State>();
    state->Index = measure.Index;
    context.State = std::move(state);
    return ok;
}

bool Open(DecodeContext& context, const std::u16string& path) {
    if (!Probe(path) || !context.Reader.Open(path)) {
        return false;
    }
    if (!Measure(context)) {
        context.CloseSource();
        context.Format = {};
        context.TotalFrames.store(0);
        return false;
    }
    context.Path = path;
    context.Kind = FormatKind::Mp3;
    return true;
}

bool Seek(DecodeContext& context, int32_t ms) {
    const FormatInfo& format = context.Format;
    const auto targetSample = static_cast<uint32_t>(format.SampleRate * static_cast<double>(ms) / 1000.0);
    const uint32_t targetFrame = targetSample / static_cast<uint32_t>(format.FrameSamples);
    const Mp3State* state = context.StateAs<Mp3State>();
    if (state == nullptr) {
        return false;
    }
    // Positions count from the first frame: tags in front are not audio.
    const Mp3SeekIndex& index = state->Index;
    bool found = false;
    uint64_t fallback = index.AudioStart;
    if (context.Config.ExactMp3Length != 0) {
        found = FindFrameByCount(context.Reader, format, index.AudioStart, targetFrame);
    } else {
        fallback += index.OffsetOf(targetFrame, static_cast<uint32_t>(format.FrameBytes));
        found = SeekTo(context.Reader, fallback) &&
                FindMatchingSync(context.Reader, format.Version, format.Layer) != NoPosition;
    }
    if (!found) {
        SeekTo(context.Reader, fallback);
        return false;
    }
    context.SeekRequested.store(1);
    context.PositionBase.store(targetSample);
    context.DiscardQueuedAudio();
    return true;
}

void Rewind(DecodeContext& context) {
    SeekTo(context.Reader, 0);
}

void Close(DecodeContext& context) {
    context.CloseSource();
}

bool GetTrackInfo(DecodeContext& context, TrackInfo& info) {
    return ReadTags(context.Path, info);
}

bool ReadTagsForPath(const std::u16string& path, TrackInfo& info) {
    return Probe(path) && ReadTags(path, info);
}

} // namespace Mp3Source

} // namespace zeplo
