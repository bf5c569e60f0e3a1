#pragma once
// The one list of what the FFmpeg plug-in plays: the containers people hold that neither the program
// nor another plug-in covers, each with its file extensions.
#include <span>
#include <string>

namespace zeplo::plugin {

struct FfmpegFormat {
    const char* Demuxer;    // libavformat's name for it
    const char* Extensions; // lower case, separated by spaces
};

std::span<const FfmpegFormat> FfmpegFormats();

// The demuxer names, comma-separated, as libavformat's whitelist takes them.
const std::string& FfmpegDemuxerList();

} // namespace zeplo::plugin
