// An example decoder plug-in: FLAC files through libFLAC, with seeking and Vorbis-comment tags.
// The contract has no instance handle, so the plug-in holds one open file at a time.
#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "../common/PendingPcm.h"
#include "../common/PluginDescriptor.h"
#include "../common/PluginText.h"
#include "formats/VorbisComment.h"
#include "zeplo/decoder_plugin.h"

namespace {

using zeplo::plugin::NativeOf;

// A FLAC file starts with "fLaC", possibly behind an ID3v2 tag.
bool HasFlacSignature(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    unsigned char head[10] = {};
    bool found = false;
    if (std::fread(head, 1, 10, file) == 10) {
        if (std::memcmp(head, "fLaC", 4) == 0) {
            found = true;
        } else if (std::memcmp(head, "ID3", 3) == 0) {
            long size =
                (head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
            unsigned char magic[4];
            found = std::fseek(file, 10 + size, SEEK_SET) == 0 && std::fread(magic, 1, 4, file) == 4 &&
                    std::memcmp(magic, "fLaC", 4) == 0;
        }
    }
    std::fclose(file);
    return found;
}

// Maps the Vorbis comments of a FLAC file into the player's tag record.
bool FillTags(const FLAC__StreamMetadata* block, ZeploTrackInfo* info) {
    if (!block || block->type != FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        return false;
    }
    const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
    auto& record = *reinterpret_cast<zeplo::TrackInfo*>(info);
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        zeplo::ApplyVorbisComment(std::string_view(reinterpret_cast<const char*>(entry.entry), entry.length),
                                  record);
    }
    return true;
}

// The one open file: the decoder, its format and the PCM of the last decoded frame not yet handed out.
struct OpenFlac {
    FLAC__StreamDecoder* Decoder = nullptr;
    uint32_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t SourceBits = 0;
    uint64_t TotalFrames = 0;
    FLAC__StreamMetadata* Comments = nullptr;
    zeplo::plugin::PendingPcm Pending;
    bool Failed = false;
} flac;

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void*) {
    uint32_t frames = frame->header.blocksize;
    int shift = static_cast<int>(flac.SourceBits) - 16;
    int16_t* out = flac.Pending.Extend(size_t{frames} * flac.Channels);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < flac.Channels; ++c) {
            FLAC__int32 sample = buffer[c][i];
            out[i * flac.Channels + c] =
                static_cast<int16_t>(shift >= 0 ? sample >> shift : sample * (1 << -shift));
        }
    }
    flac.Pending.Commit(size_t{frames} * flac.Channels);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void*) {
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        flac.Channels = metadata->data.stream_info.channels;
        flac.SampleRate = metadata->data.stream_info.sample_rate;
        flac.SourceBits = metadata->data.stream_info.bits_per_sample;
        flac.TotalFrames = metadata->data.stream_info.total_samples;
    } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !flac.Comments) {
        flac.Comments = FLAC__metadata_object_clone(metadata);
    }
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
    // A lost sync or a bad frame: libFLAC resynchronises; the frame is simply missing.
}

void CloseFile() {
    if (flac.Decoder) {
        FLAC__stream_decoder_delete(flac.Decoder); // finishes and closes the file
    }
    if (flac.Comments) {
        FLAC__metadata_object_delete(flac.Comments);
    }
    flac = OpenFlac{};
}

void Release() {
    CloseFile();
}
uint32_t GetCaps() {
    return ZEPLO_CAP_FILES | ZEPLO_CAP_SEEK | ZEPLO_CAP_TAGS;
}

int32_t IsSupported(const ZeploChar16* path) {
    return HasFlacSignature(NativeOf(path)) ? 1 : 0;
}

int32_t OpenFile(const ZeploChar16* path, ZeploPluginFormat* format) {
    // The engine offers every file to the plug-ins first: a file that is not FLAC leaves the open one be.
    std::string native = NativeOf(path);
    if (!HasFlacSignature(native)) {
        return 0;
    }
    CloseFile();
    flac.Decoder = FLAC__stream_decoder_new();
    if (!flac.Decoder) {
        return 0;
    }
    FLAC__stream_decoder_set_metadata_respond(flac.Decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_file(flac.Decoder, native.c_str(), OnWrite, OnMetadata, OnError, nullptr) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(flac.Decoder)) {
        CloseFile();
        return 0;
    }
    // The player's output takes one or two channels of 16-bit samples.
    if (flac.Channels < 1 || flac.Channels > 2 || flac.SampleRate == 0 || flac.SourceBits < 4 ||
        flac.SourceBits > 32) {
        CloseFile();
        return 0;
    }
    uint64_t durationMs = flac.TotalFrames * 1000 / flac.SampleRate;
    std::FILE* file = std::fopen(native.c_str(), "rb");
    long bytes = 0;
    if (file) {
        std::fseek(file, 0, SEEK_END);
        bytes = std::ftell(file);
        std::fclose(file);
    }
    format->Channels = static_cast<int32_t>(flac.Channels);
    format->SampleRate = static_cast<int32_t>(flac.SampleRate);
    format->BitsPerSample = 16;
    format->Bitrate = durationMs ? static_cast<int32_t>(static_cast<uint64_t>(bytes) * 8 / durationMs) : 0;
    format->DurationMs = static_cast<int32_t>(std::min<uint64_t>(durationMs, INT32_MAX));
    return 1;
}

int32_t Seek(int32_t ms) {
    if (!flac.Decoder || ms < 0) {
        return -1;
    }
    uint64_t target = static_cast<uint64_t>(ms) * flac.SampleRate / 1000;
    if (flac.TotalFrames && target >= flac.TotalFrames) {
        return -1;
    }
    flac.Pending.Clear();
    if (!FLAC__stream_decoder_seek_absolute(flac.Decoder, target)) {
        // A failed seek leaves the decoder needing a flush before it can decode again.
        FLAC__stream_decoder_flush(flac.Decoder);
        flac.Pending.Clear();
        return -1;
    }
    // The seek decodes the target frame already: what lies before the target sample is dropped.
    return ms;
}

int32_t StartDecode() {
    return flac.Decoder ? 1 : 0;
}

int32_t Decode(ZeploWaveHeader* output, uint32_t*, uint32_t* length) {
    if (!flac.Decoder) {
        return ZEPLO_DECODE_ERROR;
    }
    uint32_t frameBytes = flac.Channels * 2;
    uint32_t capacity = *length - *length % frameBytes;
    uint32_t written = 0;
    while (written < capacity) {
        if (!flac.Pending.Empty()) {
            written += flac.Pending.Take(output->Data + written, capacity - written, flac.Channels);
            continue;
        }
        if (FLAC__stream_decoder_get_state(flac.Decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) {
            break;
        }
        if (!FLAC__stream_decoder_process_single(flac.Decoder)) {
            output->BytesRecorded = written;
            return ZEPLO_DECODE_ERROR;
        }
    }
    output->BytesRecorded = written;
    bool ended = flac.Pending.Empty() &&
                 FLAC__stream_decoder_get_state(flac.Decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    return ended ? ZEPLO_DECODE_LAST : 0;
}

void Rewind() {
    if (flac.Decoder) {
        flac.Pending.Clear();
        FLAC__stream_decoder_seek_absolute(flac.Decoder, 0);
    }
}

int32_t GetTags(ZeploTrackInfo* info) {
    return FillTags(flac.Comments, info) ? 1 : 0;
}

int32_t GetFileTags(const ZeploChar16* path, ZeploTrackInfo* info) {
    std::string native = NativeOf(path);
    FLAC__StreamMetadata* tags = nullptr;
    if (!HasFlacSignature(native) || !FLAC__metadata_get_tags(native.c_str(), &tags)) {
        return 0;
    }
    bool filled = FillTags(tags, info);
    FLAC__metadata_object_delete(tags);
    return filled ? 1 : 0;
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

// The player lists ".flac" files for this plug-in (".fla" is the short form some tools write).
extern "C" __attribute__((visibility("default"))) const char* const* mapGetExtensions() {
    static const char* const extensions[] = {"flac", "fla", nullptr};
    return extensions;
}
