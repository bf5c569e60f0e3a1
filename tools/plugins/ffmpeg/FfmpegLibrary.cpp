#include "FfmpegLibrary.h"

#include <dlfcn.h>

#include <initializer_list>

namespace zeplo::plugin {

namespace {

// A library by the name and the symbol version of the major release the headers describe, so that
// another release, whose structures differ, is never bound.
struct Library {
    const char* File;
    const char* Version;
    void* Handle = nullptr;
};

struct Libraries {
    Library avutil = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                      "LIBAVUTIL_" AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)};
    Library avcodec = {"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                       "LIBAVCODEC_" AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)};
    Library avformat = {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                        "LIBAVFORMAT_" AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
    Library swresample = {"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
                          "LIBSWRESAMPLE_" AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};
};

FfmpegCalls calls;

bool Load() {
    Libraries libraries;
    for (Library* library :
         {&libraries.avutil, &libraries.avcodec, &libraries.avformat, &libraries.swresample}) {
        // Never closed: the decoders' code and tables stay for every later file, and for the other
        // engines' copies of the plug-in, which find them loaded.
        library->Handle = dlopen(library->File, RTLD_LAZY | RTLD_LOCAL);
        if (library->Handle == nullptr) {
            return false;
        }
    }
    bool complete = true;
#define ZEPLO_FFMPEG_RESOLVE(library, name)                                                                  \
    calls.name = reinterpret_cast<decltype(calls.name)>(                                                     \
        dlvsym(libraries.library.Handle, #name, libraries.library.Version));                                 \
    complete = complete && calls.name != nullptr;
    ZEPLO_FFMPEG_CALLS(ZEPLO_FFMPEG_RESOLVE)
#undef ZEPLO_FFMPEG_RESOLVE
    if (complete) {
        // A damaged file is the player's to report; the library's messages would only reach its terminal.
        calls.av_log_set_level(AV_LOG_QUIET);
    }
    return complete;
}

} // namespace

bool FfmpegLoaded() {
    static const bool loaded = Load();
    return loaded;
}

const FfmpegCalls& Ffmpeg() {
    return calls;
}

} // namespace zeplo::plugin
