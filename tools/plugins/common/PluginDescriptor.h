#pragma once
// The descriptor of a decoder plug-in from the entries it implements: the four the engine never
// calls, the equalizer it leaves to the engine's preamp and, for a plug-in without streams, the
// three stream entries come from here (the engine requires every entry to be present).
#include "zeplo/decoder_plugin.h"

namespace zeplo::plugin {

inline void NoOperation() {}
inline void NoEqualizer(const int32_t*) {}
inline int32_t NoStream(const uint8_t*, uint32_t, ZeploPluginFormat*) {
    return 0;
}
inline int32_t NoStreamDecode(const uint8_t*, uint32_t, uint32_t*, ZeploWaveHeader*) {
    return ZEPLO_DECODE_ERROR;
}

struct PluginEntries {
    void (*Init)(void) = NoOperation;
    void (*Release)(void);
    uint32_t (*GetCaps)(void);
    int32_t (*IsSupported)(const ZeploChar16* path);
    int32_t (*OpenFile)(const ZeploChar16* path, ZeploPluginFormat* format);
    int32_t (*Seek)(int32_t ms);
    int32_t (*StartDecode)(void);
    int32_t (*Decode)(ZeploWaveHeader* output, uint32_t* bufferBytes, uint32_t* length);
    void (*Rewind)(void);
    void (*CloseFile)(void);
    int32_t (*GetTags)(ZeploTrackInfo* info);
    int32_t (*GetFileTags)(const ZeploChar16* path, ZeploTrackInfo* info);
    int32_t (*OpenStream)(const uint8_t* data, uint32_t bytes, ZeploPluginFormat* format) = NoStream;
    int32_t (*DecodeStream)(const uint8_t* input, uint32_t inputBytes, uint32_t* consumed,
                            ZeploWaveHeader* output) = NoStreamDecode;
    void (*CloseStream)(void) = NoOperation;
};

constexpr ZeploDecoderDescriptor MakeDescriptor(const PluginEntries& e) {
    return {ZEPLO_PLUGIN_VERSION,
            ZEPLO_PLUGIN_KIND,
            0,
            e.Init,
            e.Release,
            e.GetCaps,
            NoOperation,
            NoEqualizer,
            NoOperation,
            NoOperation,
            NoOperation,
            e.IsSupported,
            e.OpenFile,
            e.Seek,
            e.StartDecode,
            e.Decode,
            e.Rewind,
            e.CloseFile,
            e.GetTags,
            e.GetFileTags,
            e.OpenStream,
            e.DecodeStream,
            e.CloseStream};
}

} // namespace zeplo::plugin
