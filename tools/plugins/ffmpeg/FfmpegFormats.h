#pragma once
// The one list of what the FFmpeg plug-in plays: the containers people hold that neither the program
// nor another plug-in covers, each with its file extensions.
#include <initializer_list>
#include <span>
#include <string>

namespace zeplo::plugin {

struct FfmpegFormat {
    const char* Demuxer; // libavformat's name for it
    std::initializer_list<const char*> Extensions;
};

std::span<const FfmpegFormat> FfmpegFormats();

// The extensions of all of them, each once, ended by a null: the list the plug-in declares.
const char* const* FfmpegExtensions();

// Whether the file's name ends in one of those extensions, in any case.
bool HasFfmpegExtension(const std::string& path);

// The demuxer names, comma-separated, as libavformat's whitelist takes them.
const std::string& FfmpegDemuxerList();

} // namespace zeplo::plugin
