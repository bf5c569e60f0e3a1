#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/EngineTypes.h"
#include "formats/TrackInfo.h"

namespace zeplo {

class DecodeContext;

// The operations of one format module. The engine offers a path to the modules in table order and
// the first whose Open accepts it owns the source until Close.
struct FormatModule {
    FormatKind Kind;
    // Tried after the other modules' tag readers (the ID3 reader claims too much to go first).
    bool TagsLast;
    const char* Name;
    // The extensions (lower case, without the dot) of the files it plays, which the library lists.
    std::span<const std::u16string_view> Extensions;
    // A quick look at the file without opening it in the engine.
    bool (*Probe)(const std::u16string& path);
    // Probes, opens and measures the file into the context (FormatInfo, TotalFrames, Path, Kind);
    // leaves nothing open when it refuses.
    bool (*Open)(DecodeContext& context, const std::u16string& path);
    // The decoder-thread loop: kPlayEnded, kPlayStopped or kPlayError.
    int32_t (*PlayFile)(DecodeContext& context);
    // Called holding ControlLock and DecodeLock with 0 <= ms < duration.
    bool (*Seek)(DecodeContext& context, int32_t ms);
    // Back to the start after a playback ends.
    void (*Rewind)(DecodeContext& context);
    // Releases what the module holds beside the context's state and file, which the engine closes;
    // called whatever module owns the source.
    void (*Close)(DecodeContext& context);
    // Tags of the open source.
    bool (*GetTrackInfo)(DecodeContext& context, TrackInfo& info);
    // Tags of any file, for files that need not be open; nullptr when the module has no tag reader.
    bool (*ReadTagsForPath)(const std::u16string& path, TrackInfo& info);
    // Bits per sample of the PCM it delivers; nullptr means 16.
    uint32_t (*BitsPerSample)(const DecodeContext& context);
    // Hands new equalizer settings to a module that applies them itself; nullptr for most.
    void (*SetEqualizer)(DecodeContext& context, const int32_t* settings);
};

// Plug-ins first, then MP3, Ogg Vorbis and WAV; the stream entry last (it takes no path).
std::span<const FormatModule> FormatModules();

} // namespace zeplo
