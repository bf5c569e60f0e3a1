/*
 * Derives an extension list and a demuxer list from a single table, so a new row reaches both.
 * Each list is built on its first call and then kept unchanged, which keeps the returned pointer
 * and reference valid.
 */
#include "FfmpegFormats.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zeplo::plugin {

namespace {

// MP3, Ogg, FLAC, Opus and WAV stay with the decoders made for them.
constexpr FfmpegFormat kFormats[] = {
    {"mov", {"m4a", "m4b", "mp4"}}, // AAC and ALAC in MPEG-4 files
    {"aac", {"aac"}},               // ADTS
    {"asf", {"wma"}},
    {"ape", {"ape"}},
    {"wv", {"wv"}},
    {"tta", {"tta"}},
    {"mpc", {"mpc"}},
    {"mpc8", {"mpc"}},
    {"aiff", {"aif", "aiff", "aifc"}},
};

} // namespace

std::span<const FfmpegFormat> FfmpegFormats() {
    return kFormats;
}

const char* const* FfmpegExtensions() {
    static const std::vector<const char*> list = [] {
        std::vector<const char*> extensions;
        for (const FfmpegFormat& format : kFormats) {
            for (const char* extension : format.Extensions) {
                // Two rows carry "mpc"; the second is skipped here, by exact comparison.
                if (std::ranges::none_of(extensions,
                                         [&](const char* e) { return std::strcmp(e, extension) == 0; })) {
                    extensions.push_back(extension);
                }
            }
        }
        // HasFfmpegExtension walks the list without a count and stops at this null.
        extensions.push_back(nullptr);
        return extensions;
    }();
    return list.data();
}

bool HasFfmpegExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A slash after the last dot puts that dot in a directory name: "/music.d/song" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return false;
    }
    const char* extension = path.c_str() + dot + 1;
    for (const char* const* listed = FfmpegExtensions(); *listed != nullptr; ++listed) {
        if (strcasecmp(extension, *listed) == 0) {
            return true;
        }
    }
    return false;
}

const std::string& FfmpegDemuxerList() {
    static const std::string list = [] {
        std::string names;
        for (const FfmpegFormat& format : kFormats) {
            // The comma goes before every name but the first, giving "mov,aac,asf" with none
            // trailing.
            names += names.empty() ? "" : ",";
            names += format.Demuxer;
        }
        return names;
    }();
    return list;
}

} // namespace zeplo::plugin
