// The MPEG audio module's operations on its decoding context: open, measure, seek, rewind, close and tags.
#include "formats/Mp3Source.h"

#include <memory>

#include "formats/Id3Tags.h"

namespace zeplo {

namespace {

bool SeekTo(ByteSource& file, uint64_t position) {
    return file.Seek(static_cast<int64_t>(position), SeekOrigin::Begin) != NoPosition;
}

// Frames decoded ahead of a seek's target and not heard, so that the target's frame decodes exactly as
// in a continuous decode: the frame before it fills the synthesis filters, and libmad's bit reservoir
// (up to 511 bytes of main data, behind headers and side information) fills only over the frames
// before that. Found by measure: fewer than this left the first samples of some frames off.
constexpr uint32_t kReservoirBytes = 4 * (511 + 36);
constexpr uint32_t kReservoirFrames = 4;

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
    state->Trim = measure.Trim;
    Mp3State& kept = *state;
    context.State = std::move(state);
    // Ready to play from the start: the music's first sample is the first heard.
    return ok && PlaceCut(context, kept, 0);
}

bool PlaceCut(DecodeContext& context, Mp3State& state, uint32_t target) {
    const FormatInfo& format = context.Format;
    const auto frameSamples = static_cast<uint32_t>(format.FrameSamples);
    if (frameSamples == 0) {
        return false;
    }
    const uint64_t decoded = uint64_t{target} + state.Trim.Start;
    const auto frame = static_cast<uint32_t>(std::min<uint64_t>(decoded / frameSamples, UINT32_MAX));
    uint64_t position = 0;
    if (!state.Index.FrameStart(context.Reader, format, frame, position)) {
        return false;
    }
    // Back to the frame before the target, and far enough before it for that frame's reservoir.
    uint64_t start = position;
    if (frame != 0) {
        uint32_t first = frame - 1;
        uint64_t before = 0;
        if (!state.Index.FrameStart(context.Reader, format, first, before)) {
            return false;
        }
        start = before;
        while (first != 0 && (before - start < kReservoirBytes || frame - 1 - first < kReservoirFrames)) {
            if (!state.Index.FrameStart(context.Reader, format, --first, start)) {
                return false;
            }
        }
    }
    if (!SeekTo(context.Reader, start)) {
        return false;
    }
    state.Pending = {position, static_cast<uint32_t>(decoded % frameSamples), target};
    return true;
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
    Mp3State* state = context.StateAs<Mp3State>();
    if (state == nullptr) {
        return false;
    }
    const auto target = static_cast<uint32_t>(context.Format.SampleRate * static_cast<double>(ms) / 1000.0);
    // A seek that finds no frame leaves the file at the music's start.
    if (!PlaceCut(context, *state, target)) {
        SeekTo(context.Reader, state->Index.FirstMusic);
        return false;
    }
    context.SeekRequested.store(1);
    context.PositionBase.store(target);
    context.DiscardQueuedAudio();
    return true;
}

void Rewind(DecodeContext& context) {
    // The finish step runs this on the decoder thread, beside a seek from the window thread.
    CountedLockGuard guard(context.DecodeLock);
    if (Mp3State* state = context.StateAs<Mp3State>()) {
        PlaceCut(context, *state, 0);
    }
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
