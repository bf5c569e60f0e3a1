// Plug-in files inside the engine: open, the play loop, seek, rewind, close, tags and the equalizer.
#include "engine/DecoderPlugin.h"

#include "engine/PlayerEngine.h"

namespace zeplo {

namespace PluginSource {

bool Open(PlayerEngine& engine, const std::u16string& path) {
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

int32_t PlayFile(PlayerEngine& engine) {
    DecoderPlugin* plugin = engine.Plugins.FilePlugin();
    if (!plugin || !plugin->Descriptor->StartDecode()) {
        return kPlayError;
    }
    const bool ownEqualizer = plugin->Has(ZEPLO_CAP_EQUALIZER);
    while (!engine.StopRequested.load()) {
        if (!engine.CurrentBuffer) {
            engine.CurrentBuffer = engine.GetFreeBuffer();
            engine.BufferSpace = engine.BufferBytes;
        }
        int32_t result;
        WaveHeader* buffer = engine.CurrentBuffer;
        {
            CountedLockGuard guard(engine.DecodeLock);
            if (engine.SeekRequested.load()) {
                engine.ResetAfterSeek();
                continue;
            }
            buffer->BytesRecorded = 0;
            buffer->BufferLength = engine.BufferBytes;
            result = plugin->Descriptor->Decode(reinterpret_cast<ZeploWaveHeader*>(buffer),
                                                &engine.BufferBytes, &buffer->BufferLength);
        }
        if (result == ZEPLO_DECODE_ERROR) {
            return kPlayError;
        }
        // A plug-in that claims more than the buffer holds is held to the buffer.
        uint32_t bytes = std::min(buffer->BytesRecorded, engine.BufferBytes);
        if (!ownEqualizer) {
            engine.ApplyPreamp({buffer->Data, bytes});
        }
        engine.QueueBuffer(buffer, bytes);
        engine.CurrentBuffer = nullptr;
        if (result == ZEPLO_DECODE_LAST || engine.EndReached.load()) {
            return kPlayEnded;
        }
    }
    return kPlayStopped;
}

bool Seek(PlayerEngine& engine, int32_t ms) {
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
    engine.Output.Reset();
    return true;
}

void Rewind(PlayerEngine& engine) {
    if (DecoderPlugin* plugin = engine.Plugins.FilePlugin()) {
        plugin->Descriptor->Rewind();
    }
}

void Close(PlayerEngine& engine) {
    if (DecoderPlugin* plugin = engine.Plugins.FilePlugin()) {
        plugin->Descriptor->CloseFile();
    }
    engine.Plugins.FileIndex = -1;
    engine.Plugins.BitsPerSample = 0;
}

bool GetTrackInfo(PlayerEngine& engine, TrackInfo& info) {
    DecoderPlugin* plugin = engine.Plugins.FilePlugin();
    if (!plugin || !plugin->Has(ZEPLO_CAP_TAGS)) {
        return false;
    }
    TrackInfo tags{};
    int32_t result = plugin->Descriptor->GetTags(reinterpret_cast<ZeploTrackInfo*>(&tags));
    info = tags;
    return result != 0;
}

uint32_t BitsPerSample(const PlayerEngine& engine) {
    return engine.Plugins.BitsPerSample;
}

void SetEqualizer(PlayerEngine& engine, const int32_t* settings) {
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
