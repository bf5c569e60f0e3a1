#include "FfmpegContainer.h"

#include "../common/PluginText.h"
#include "FfmpegFormats.h"
#include "FfmpegLibrary.h"
#include "formats/DecimalText.h"

namespace zeplo::plugin {

namespace {

const char* FindTag(const AVFormatContext* container, const char* key) {
    if (const AVDictionaryEntry* entry = Ffmpeg().av_dict_get(container->metadata, key, nullptr, 0)) {
        return entry->value;
    }
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        const AVStream* stream = container->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        if (const AVDictionaryEntry* entry = Ffmpeg().av_dict_get(stream->metadata, key, nullptr, 0)) {
            return entry->value;
        }
    }
    return nullptr;
}

} // namespace

AVFormatContext* OpenContainer(const std::string& path) {
    // The engine offers every file to the plug-ins first: the libraries load for the first file of the
    // list, and no other file is ever read.
    if (!HasFfmpegExtension(path) || !FfmpegLoaded()) {
        return nullptr;
    }
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    Ffmpeg().av_dict_set(&options, "format_whitelist", FfmpegDemuxerList().c_str(), 0);
    AVFormatContext* container = nullptr;
    // "file:" in front, so a name that looks like another protocol's address is still a file name.
    const std::string url = "file:" + path;
    const int opened = Ffmpeg().avformat_open_input(&container, url.c_str(), nullptr, &options);
    Ffmpeg().av_dict_free(&options);
    return opened == 0 ? container : nullptr;
}

void CloseContainer(AVFormatContext*& container) {
    if (container) {
        Ffmpeg().avformat_close_input(&container);
    }
    container = nullptr;
}

void ContainerTagsToTrackInfo(const AVFormatContext* container, TrackInfo& info) {
    struct Slot {
        const char* Key;
        char16_t* Text;
    };
    const Slot slots[] = {{"title", info.Title},
                          {"artist", info.Artist},
                          {"album", info.Album},
                          {"comment", info.Comment},
                          {"genre", info.Genre}};
    for (const Slot& slot : slots) {
        if (const char* value = FindTag(container, slot.Key)) {
            CopyTag(value, reinterpret_cast<ZeploChar16*>(slot.Text));
        }
    }
    if (const char* date = FindTag(container, "date")) {
        info.Year = DecimalValue(date);
    }
    if (const char* track = FindTag(container, "track")) {
        info.TrackNumber = DecimalValue(track); // "3/12" is track 3
    }
}

} // namespace zeplo::plugin
