#include "FfmpegFormats.h"

namespace zeplo::plugin {

namespace {

// MP3, Ogg, FLAC, Opus and WAV stay with the decoders made for them.
constexpr FfmpegFormat kFormats[] = {
    {"mov", "m4a m4b mp4"}, // AAC and ALAC in MPEG-4 files
    {"aac", "aac"},         // ADTS
    {"asf", "wma"},
    {"ape", "ape"},
    {"wv", "wv"},
    {"tta", "tta"},
    {"mpc", "mpc"},
    {"mpc8", "mpc"},
    {"aiff", "aif aiff aifc"},
};

} // namespace

std::span<const FfmpegFormat> FfmpegFormats() {
    return kFormats;
}

const std::string& FfmpegDemuxerList() {
    static const std::string list = [] {
        std::string names;
        for (const FfmpegFormat& format : kFormats) {
            names += names.empty() ? "" : ",";
            names += format.Demuxer;
        }
        return names;
    }();
    return list;
}

} // namespace zeplo::plugin
