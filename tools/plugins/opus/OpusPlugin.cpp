// The Opus decoder plug-in: Ogg Opus files through libopusfile (seeks to the sample, OpusTags) and
// Ogg Opus network streams. The contract has no instance handle: one open file and one stream at a
// time, each in its own global.
#include <algorithm>
#include <cstdint>

#include "../common/PluginDescriptor.h"
#include "../common/PluginText.h"
#include "OpusFiles.h"
#include "OpusStreams.h"
#include "zeplo/decoder_plugin.h"

namespace {

using zeplo::plugin::NativeOf;

constexpr int32_t kOpusRate = 48000;

zeplo::plugin::OpusFilePlayer file;
zeplo::plugin::OpusStreamDecoder stream;

zeplo::TrackInfo& AsTrackInfo(ZeploTrackInfo* info) {
    return *reinterpret_cast<zeplo::TrackInfo*>(info);
}

void Release() {
    file.Close();
    stream.Close();
}
uint32_t GetCaps() {
    return ZEPLO_CAP_FILES | ZEPLO_CAP_STREAMS | ZEPLO_CAP_SEEK | ZEPLO_CAP_TAGS;
}

int32_t IsSupported(const ZeploChar16* path) {
    return zeplo::plugin::HasOpusSignature(NativeOf(path)) ? 1 : 0;
}

int32_t OpenFile(const ZeploChar16* path, ZeploPluginFormat* format) {
    // The engine offers every file to the plug-ins first: one that is not Opus leaves the open one be.
    const std::string native = NativeOf(path);
    if (!zeplo::plugin::HasOpusSignature(native) || !file.Open(native)) {
        return 0;
    }
    const uint64_t durationMs = file.TotalFrames() * 1000 / kOpusRate;
    format->Channels = file.Channels();
    format->SampleRate = kOpusRate;
    format->BitsPerSample = 16;
    format->Bitrate = file.BitrateKbps();
    format->DurationMs = static_cast<int32_t>(std::min<uint64_t>(durationMs, INT32_MAX));
    return 1;
}

int32_t Seek(int32_t ms) {
    if (ms < 0 || !file.Seek(static_cast<uint64_t>(ms) * kOpusRate / 1000)) {
        return -1;
    }
    return ms;
}

int32_t StartDecode() {
    return file.IsOpen() ? 1 : 0;
}

int32_t Decode(ZeploWaveHeader* output, uint32_t*, uint32_t* length) {
    uint32_t written = 0;
    const auto result = file.Decode(output->Data, *length, &written);
    output->BytesRecorded = written;
    switch (result) {
    case zeplo::plugin::OpusFilePlayer::Result::Error:
        return ZEPLO_DECODE_ERROR;
    case zeplo::plugin::OpusFilePlayer::Result::Last:
        return ZEPLO_DECODE_LAST;
    default:
        return 0;
    }
}

void Rewind() {
    file.Seek(0);
}

void CloseFile() {
    file.Close();
}

int32_t GetTags(ZeploTrackInfo* info) {
    return file.GetTags(AsTrackInfo(info)) ? 1 : 0;
}

int32_t GetFileTags(const ZeploChar16* path, ZeploTrackInfo* info) {
    return zeplo::plugin::ReadOpusFileTags(NativeOf(path), AsTrackInfo(info)) ? 1 : 0;
}

int32_t OpenStream(const uint8_t* data, uint32_t bytes, ZeploPluginFormat* format) {
    if (!stream.Open(data, bytes)) {
        return 0;
    }
    format->Channels = stream.Channels();
    format->SampleRate = kOpusRate;
    format->BitsPerSample = 16;
    format->Bitrate = 0; // a stream tells no length to average over
    format->DurationMs = 0;
    return 1;
}

int32_t DecodeStream(const uint8_t* input, uint32_t inputBytes, uint32_t* consumed, ZeploWaveHeader* output) {
    uint32_t written = 0;
    const auto result =
        stream.Decode(input, inputBytes, consumed, output->Data, output->BufferLength, &written);
    output->BytesRecorded = written;
    return result == zeplo::plugin::OpusStreamDecoder::Result::Error ? ZEPLO_DECODE_ERROR : 0;
}

void CloseStream() {
    stream.Close();
}

const ZeploDecoderDescriptor descriptor = zeplo::plugin::MakeDescriptor({
    .Release = Release,
    .GetCaps = GetCaps,
    .IsSupported = IsSupported,
    .OpenFile = OpenFile,
    .Seek = Seek,
    .StartDecode = StartDecode,
    .Decode = Decode,
    .Rewind = Rewind,
    .CloseFile = CloseFile,
    .GetTags = GetTags,
    .GetFileTags = GetFileTags,
    .OpenStream = OpenStream,
    .DecodeStream = DecodeStream,
    .CloseStream = CloseStream,
});

} // namespace

extern "C" __attribute__((visibility("default"))) const ZeploDecoderDescriptor* mapGetDecoder() {
    return &descriptor;
}

// The player lists ".opus" files for this plug-in (an Opus stream in an ".ogg" file is listed anyway).
extern "C" __attribute__((visibility("default"))) const char* const* mapGetExtensions() {
    static const char* const extensions[] = {"opus", nullptr};
    return extensions;
}
