// The FFmpeg decoder plug-in: AAC and ALAC in MPEG-4 files, ADTS AAC, WMA, APE, WavPack and the
// other containers of its list, through libavformat, libavcodec and libswresample; tags from the
// container. The contract has no instance handle: one open file at a time.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "../common/PluginDescriptor.h"
#include "../common/PluginText.h"
#include "FfmpegFiles.h"
#include "FfmpegFormats.h"
#include "zeplo/decoder_plugin.h"

namespace {

using zeplo::plugin::NativeOf;

using zeplo::plugin::FfmpegFilePlayer;

std::unique_ptr<FfmpegFilePlayer> file = std::make_unique<FfmpegFilePlayer>();

zeplo::TrackInfo& AsTrackInfo(ZeploTrackInfo* info) {
    return *reinterpret_cast<zeplo::TrackInfo*>(info);
}

void Release() {
    file->Close();
}
uint32_t GetCaps() {
    return ZEPLO_CAP_FILES | ZEPLO_CAP_SEEK | ZEPLO_CAP_TAGS;
}

int32_t IsSupported(const ZeploChar16* path) {
    return zeplo::plugin::IsFfmpegFile(NativeOf(path)) ? 1 : 0;
}

int32_t OpenFile(const ZeploChar16* path, ZeploPluginFormat* format) {
    // The engine offers every file to the plug-ins first: one that is not of the list leaves the open
    // one be.
    auto next = std::make_unique<FfmpegFilePlayer>();
    if (!next->Open(NativeOf(path))) {
        return 0;
    }
    file = std::move(next);
    const uint64_t durationMs = file->TotalFrames() * 1000 / static_cast<uint64_t>(file->SampleRate());
    format->Channels = file->Channels();
    format->SampleRate = file->SampleRate();
    format->BitsPerSample = 16;
    format->Bitrate = file->BitrateKbps();
    format->DurationMs = static_cast<int32_t>(std::min<uint64_t>(durationMs, INT32_MAX));
    return 1;
}

int32_t Seek(int32_t ms) {
    if (ms < 0 || !file->IsOpen() ||
        !file->Seek(static_cast<uint64_t>(ms) * static_cast<uint64_t>(file->SampleRate()) / 1000)) {
        return -1;
    }
    return ms;
}

int32_t StartDecode() {
    return file->IsOpen() ? 1 : 0;
}

int32_t Decode(ZeploWaveHeader* output, uint32_t*, uint32_t* length) {
    uint32_t written = 0;
    const auto result = file->Decode(output->Data, *length, &written);
    output->BytesRecorded = written;
    switch (result) {
    case FfmpegFilePlayer::Result::Error:
        return ZEPLO_DECODE_ERROR;
    case FfmpegFilePlayer::Result::Last:
        return ZEPLO_DECODE_LAST;
    default:
        return 0;
    }
}

void Rewind() {
    file->Seek(0);
}

void CloseFile() {
    file->Close();
}

int32_t GetTags(ZeploTrackInfo* info) {
    return file->GetTags(AsTrackInfo(info)) ? 1 : 0;
}

int32_t GetFileTags(const ZeploChar16* path, ZeploTrackInfo* info) {
    return zeplo::plugin::ReadFfmpegFileTags(NativeOf(path), AsTrackInfo(info)) ? 1 : 0;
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
});

} // namespace

extern "C" __attribute__((visibility("default"))) const ZeploDecoderDescriptor* mapGetDecoder() {
    return &descriptor;
}

// The player lists the files of every container of the plug-in's list by their extensions.
extern "C" __attribute__((visibility("default"))) const char* const* mapGetExtensions() {
    return zeplo::plugin::FfmpegExtensions();
}
