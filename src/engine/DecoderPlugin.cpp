// Plug-in files inside the engine: open, the play loop, seek, rewind, close, tags and the equalizer.
#include "engine/DecoderPlugin.h"

#include "engine/PlayerEngine.h"

namespace zeplo {

namespace PluginSource {

namespace {

// The engine is the only decoding context there is.
PlayerEngine& EngineOf(DecodeContext& context) {
    return static_cast<PlayerEngine&>(context);
}

const PlayerEngine& EngineOf(const DecodeContext& context) {
    return static_cast<const PlayerEngine&>(context);
}

} // namespace

bool Open(DecodeContext& context, const std::u16string& path) {
    PlayerEngine& engine = EngineOf(context);
    PluginHost& host = engine.Plugins;
    for (size_t i = 0; i < host.Plugins.size(); ++i) {
        const DecoderPlugin& plugin = *host.Plugins[i];
        ZeploPluginFormat format{};
        if (!plugin.Has(ZEPLO_CAP_FILES) ||
            !plugin.Descriptor->OpenFile(AsPluginText(path.c_str()), &format)) {
            continue;
        }
        engine.Format = FormatInfo{};
        engine.Format.Channels = format.Channels;
        engine.Format.SampleRate = format.SampleRate;
        engine.Format.Bitrate = format.Bitrate;
        host.BitsPerSample = static_cast<uint32_t>(format.BitsPerSample);
        double frames = static_cast<double>(format.DurationMs) * format.SampleRate / 1000.0;
        engine.TotalFrames.store(frames > 0 && frames < 4294967295.0 ? static_cast<uint32_t>(frames) : 0);
        host.FileIndex = static_cast<int32_t>(i);
        engine.Kind = FormatKind::Plugin;
        return true;
    }
    return false;
}

int32_t PlayFile(DecodeContext& context) {
    PlayerEngine& engine = EngineOf(context);
    DecoderPlugin* plugin = engine.Plugins.FilePlugin();
    if (!plugin || !plugin->Descriptor->StartDecode()) {
        return kPlayError;
    }
    const bool ownEqualizer = plugin->Has(ZEPLO_CAP_EQUALIZER);
    while (!engine.StopRequested.load()) {
        if (!engine.Cursor.HasBuffer()) {
            engine.TakeBuffer();
            if (!engine.Cursor.HasBuffer()) {
                return kPlayError; // the output has closed
            }
        }
        int32_t result;
        // The plug-in fills the whole buffer through the published header (the free part is all of it).
        const std::span<uint8_t> free = engine.Cursor.Free();
        ZeploWaveHeader header{};
        {
            CountedLockGuard guard(engine.DecodeLock);
            if (engine.SeekRequested.load()) {
                engine.ResetAfterSeek();
                continue;
            }
            header.Data = free.data();
            header.BufferLength = static_cast<uint32_t>(free.size());
            uint32_t bufferBytes = header.BufferLength;
            result = plugin->Descriptor->Decode(&header, &bufferBytes, &header.BufferLength);
        }
        if (result == ZEPLO_DECODE_ERROR) {
            return kPlayError;
        }
        // A plug-in that claims more than the buffer holds is held to the buffer.
        const auto bytes = static_cast<uint32_t>(std::min<size_t>(header.BytesRecorded, free.size()));
        if (ownEqualizer) {
            engine.ApplyReplayGain(free.first(bytes));
        } else {
            engine.ApplyPreamp(free.first(bytes));
        }
        engine.Cursor.Fill(bytes);
        engine.QueueCurrent();
        if (result == ZEPLO_DECODE_LAST) {
            return kPlayEnded;
        }
    }
    return kPlayStopped;
}

bool Seek(DecodeContext& context, int32_t ms) {
    PlayerEngine& engine = EngineOf(context);
    DecoderPlugin* plugin = engine.Plugins.FilePlugin();
    if (!plugin || !plugin->Has(ZEPLO_CAP_SEEK)) {
        return false;
    }
    int32_t reached = plugin->Descriptor->Seek(ms);
    if (reached == -1) {
        return false;
    }
    engine.SeekRequested.store(1);
    double frame = static_cast<double>(reached) * engine.Format.SampleRate / 1000.0;
    engine.PositionBase.store(frame > 0 && frame < 4294967295.0 ? static_cast<uint32_t>(frame) : 0);
    engine.DiscardQueuedAudio();
    return true;
}

void Rewind(DecodeContext& context) {
    PlayerEngine& engine = EngineOf(context);
    if (DecoderPlugin* plugin = engine.Plugins.FilePlugin()) {
        plugin->Descriptor->Rewind();
    }
}

void Close(DecodeContext& context) {
    PlayerEngine& engine = EngineOf(context);
    if (DecoderPlugin* plugin = engine.Plugins.FilePlugin()) {
        plugin->Descriptor->CloseFile();
    }
    engine.Plugins.FileIndex = -1;
    engine.Plugins.BitsPerSample = 0;
}

bool GetTrackInfo(DecodeContext& context, TrackInfo& info) {
    PlayerEngine& engine = EngineOf(context);
    DecoderPlugin* plugin = engine.Plugins.FilePlugin();
    if (!plugin || !plugin->Has(ZEPLO_CAP_TAGS)) {
        return false;
    }
    TrackInfo tags{};
    int32_t result = plugin->Descriptor->GetTags(reinterpret_cast<ZeploTrackInfo*>(&tags));
    info = tags;
    return result != 0;
}

uint32_t BitsPerSample(const DecodeContext& context) {
    return EngineOf(context).Plugins.BitsPerSample;
}

void SetEqualizer(DecodeContext& context, const int32_t* settings) {
    PlayerEngine& engine = EngineOf(context);
    for (const auto& plugin : engine.Plugins.Plugins) {
        if (plugin->Has(ZEPLO_CAP_EQUALIZER)) {
            int32_t copy[12];
            std::copy(settings, settings + 12, copy);
            plugin->Descriptor->SetEqualizer(copy);
        }
    }
}

bool IsSupported(const PlayerEngine& engine, const std::u16string& path) {
    for (const auto& plugin : engine.Plugins.Plugins) {
        if (plugin->Has(ZEPLO_CAP_FILES) && plugin->Descriptor->IsSupported(AsPluginText(path.c_str()))) {
            return true;
        }
    }
    return false;
}

bool ReadTagsForPath(const PlayerEngine& engine, const std::u16string& path, TrackInfo& info) {
    for (const auto& plugin : engine.Plugins.Plugins) {
        if (!plugin->Has(ZEPLO_CAP_TAGS)) {
            continue;
        }
        TrackInfo tags{};
        if (plugin->Descriptor->GetFileTags(AsPluginText(path.c_str()),
                                            reinterpret_cast<ZeploTrackInfo*>(&tags))) {
            info = tags;
            return true;
        }
    }
    return false;
}

} // namespace PluginSource

} // namespace zeplo
