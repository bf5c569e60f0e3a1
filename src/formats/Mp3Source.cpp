// The MPEG audio module's operations on the engine: open, measure, seek, rewind, close and tags.
#include "formats/Mp3Source.h"

#include "engine/PlayerEngine.h"
#include "formats/Id3Tags.h"

namespace zeplo {

namespace {

bool SeekTo(FileReader& file, uint64_t position) {
    return file.Seek(static_cast<int64_t>(position), SeekOrigin::Begin) != NoPosition;
}

// The frame at 1-based index target counted from the first frame; false when the walk fails.
bool FindFrameByCount(FileReader& file, const FormatInfo& format, uint64_t audioStart, uint32_t target) {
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

bool Measure(PlayerEngine& engine) {
    Mp3Measure measure;
    const bool ok = engine.Config.ExactMp3Length != 0 ? MeasureExact(engine.Reader, measure)
                                                      : MeasureQuick(engine.Reader, measure);
    engine.Format = measure.Format;
    engine.TotalFrames.store(measure.TotalFrames);
    engine.Mp3Index = measure.Index;
    return ok;
}

bool Open(PlayerEngine& engine, const std::u16string& path) {
    if (!Probe(path) || !engine.Reader.Open(path)) {
        return false;
    }
    if (!Measure(engine)) {
        engine.Reader.Close();
        engine.Format = {};
        engine.TotalFrames.store(0);
        return false;
    }
    engine.Path = path;
    engine.Kind = FormatKind::Mp3;
    return true;
}

bool Seek(PlayerEngine& engine, int32_t ms) {
    const FormatInfo& format = engine.Format;
    const auto targetSample = static_cast<uint32_t>(format.SampleRate * static_cast<double>(ms) / 1000.0);
    const uint32_t targetFrame = targetSample / static_cast<uint32_t>(format.FrameSamples);
    // Positions count from the first frame: tags in front are not audio.
    const Mp3SeekIndex& index = engine.Mp3Index;
    bool found = false;
    uint64_t fallback = index.AudioStart;
    if (engine.Config.ExactMp3Length != 0) {
        found = FindFrameByCount(engine.Reader, format, index.AudioStart, targetFrame);
    } else {
        fallback += index.OffsetOf(targetFrame, static_cast<uint32_t>(format.FrameBytes));
        found = SeekTo(engine.Reader, fallback) &&
                FindMatchingSync(engine.Reader, format.Version, format.Layer) != NoPosition;
    }
    if (!found) {
        SeekTo(engine.Reader, fallback);
        return false;
    }
    engine.SeekRequested.store(1);
    engine.PositionBase.store(targetSample);
    engine.Output.Reset();
    return true;
}

void Rewind(PlayerEngine& engine) {
    SeekTo(engine.Reader, 0);
}

void Close(PlayerEngine& engine) {
    engine.Reader.Close();
    engine.Mp3Index = {};
}

bool GetTrackInfo(PlayerEngine& engine, TrackInfo& info) {
    return ReadTags(engine.Path, info);
}

bool ReadTagsForPath(const std::u16string& path, TrackInfo& info) {
    return Probe(path) && ReadTags(path, info);
}

} // namespace Mp3Source

} // namespace zeplo
