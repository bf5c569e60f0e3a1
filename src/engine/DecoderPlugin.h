#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/TrackInfo.h"
#include "platform/audio/AudioDevice.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "zeplo/decoder_plugin.h"

namespace zeplo {

// What a plug-in's OpenFile and OpenStream report.
struct PluginFormat {
    int32_t Channels;
    int32_t SampleRate;
    int32_t BitsPerSample;
    int32_t Bitrate;
    int32_t DurationMs;
};

// A loaded plug-in that passed the checks, in load order.
struct DecoderPlugin {
    std::u16string Path; // the library file in the plug-in folder
    DynamicLibrary Library;
    const ZeploDecoderDescriptor* Descriptor = nullptr;
    uint32_t Caps = 0;
    // The extensions it declared (lower case, without the dot); files with them are listed.
    std::vector<std::u16string> Extensions;

    bool Has(uint32_t capability) const { return (Caps & capability) != 0; }
};

using DecoderPluginList = std::vector<std::unique_ptr<DecoderPlugin>>;

// An engine's plug-ins: the loaded list and the one that decodes the open file.
struct PluginHost {
    DecoderPluginList Plugins;
    int32_t FileIndex = -1;
    int32_t StreamIndex = -1; // the plug-in decoding the current stream
    uint32_t BitsPerSample = 0;

    DecoderPlugin* FilePlugin() const {
        return FileIndex >= 0 && static_cast<size_t>(FileIndex) < Plugins.size() ? Plugins[FileIndex].get()
                                                                                 : nullptr;
    }
    DecoderPlugin* StreamPlugin() const {
        return StreamIndex >= 0 && static_cast<size_t>(StreamIndex) < Plugins.size()
                   ? Plugins[StreamIndex].get()
                   : nullptr;
    }
};

class DecodeContext;
class PlayerEngine;

// The engine's format module for plug-in files, and the plug-in parts of its other operations. The
// table calls it with a decoding context, which for this module of the engine's own is the engine.
namespace PluginSource {
// Offers the path to each plug-in with the file capability in load order; the first that opens it
// decodes it. The engine's Path stays empty.
bool Open(DecodeContext& context, const std::u16string& path);
int32_t PlayFile(DecodeContext& context);
bool Seek(DecodeContext& context, int32_t ms);
void Rewind(DecodeContext& context);
void Close(DecodeContext& context);
bool GetTrackInfo(DecodeContext& context, TrackInfo& info);
uint32_t BitsPerSample(const DecodeContext& context);
// Hands the twelve equalizer values to every plug-in that equalises by itself.
void SetEqualizer(DecodeContext& context, const int32_t* settings);
// The plug-in probes have no engine-free form: the engine calls these with its own list.
bool IsSupported(const PlayerEngine& engine, const std::u16string& path);
bool ReadTagsForPath(const PlayerEngine& engine, const std::u16string& path, TrackInfo& info);
} // namespace PluginSource

// The published C records are the engine's own, byte for byte.
static_assert(sizeof(PluginFormat) == sizeof(ZeploPluginFormat));
static_assert(offsetof(PluginFormat, DurationMs) == offsetof(ZeploPluginFormat, DurationMs));
static_assert(sizeof(TrackInfo) == sizeof(ZeploTrackInfo));
static_assert(offsetof(TrackInfo, Artist) == offsetof(ZeploTrackInfo, Artist));
static_assert(offsetof(TrackInfo, Genre) == offsetof(ZeploTrackInfo, Genre));
static_assert(offsetof(TrackInfo, Year) == offsetof(ZeploTrackInfo, Year));
static_assert(offsetof(TrackInfo, TrackNumber) == offsetof(ZeploTrackInfo, TrackNumber));
static_assert(sizeof(char16_t) == sizeof(ZeploChar16));
static_assert(sizeof(WaveHeader) == sizeof(ZeploWaveHeader));
static_assert(offsetof(WaveHeader, Data) == offsetof(ZeploWaveHeader, Data));
static_assert(offsetof(WaveHeader, BufferLength) == offsetof(ZeploWaveHeader, BufferLength));
static_assert(offsetof(WaveHeader, BytesRecorded) == offsetof(ZeploWaveHeader, BytesRecorded));
static_assert(offsetof(WaveHeader, User) == offsetof(ZeploWaveHeader, User));
static_assert(offsetof(WaveHeader, Flags) == offsetof(ZeploWaveHeader, Flags));
static_assert(offsetof(WaveHeader, Next) == offsetof(ZeploWaveHeader, Next));
static_assert(offsetof(WaveHeader, Reserved) == offsetof(ZeploWaveHeader, Reserved));
// The descriptor: three words, then the twenty entries at natural pointer size.
static_assert(offsetof(ZeploDecoderDescriptor, Kind) == 4);
static_assert(offsetof(ZeploDecoderDescriptor, Init) == (sizeof(void*) == 4 ? 12 : 16));
static_assert(offsetof(ZeploDecoderDescriptor, CloseStream) ==
              offsetof(ZeploDecoderDescriptor, Init) + 19 * sizeof(void*));

inline const char16_t* AsWide(const ZeploChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}
inline const ZeploChar16* AsPluginText(const char16_t* text) {
    return reinterpret_cast<const ZeploChar16*>(text);
}

} // namespace zeplo
