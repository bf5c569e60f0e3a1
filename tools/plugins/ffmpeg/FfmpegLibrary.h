#pragma once
// FFmpeg's functions as the plug-in calls them, resolved from its libraries when the first file of the
// plug-in's list comes rather than when the plug-in loads: libavcodec alone brings in over a hundred
// libraries, which every player engine would otherwise map at its creation, whether or not one file
// of these formats is ever played.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace zeplo::plugin {

// Each function with the library it comes from.
#define ZEPLO_FFMPEG_CALLS(X)                                                                                \
    X(avutil, av_channel_layout_copy)                                                                        \
    X(avutil, av_channel_layout_default)                                                                     \
    X(avutil, av_channel_layout_uninit)                                                                      \
    X(avutil, av_dict_free)                                                                                  \
    X(avutil, av_dict_get)                                                                                   \
    X(avutil, av_dict_set)                                                                                   \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_rescale)                                                                                    \
    X(avutil, av_rescale_q)                                                                                  \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, av_seek_frame)                                                                               \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, avformat_open_input)                                                                         \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_convert)                                                                               \
    X(swresample, swr_free)                                                                                  \
    X(swresample, swr_get_out_samples)                                                                       \
    X(swresample, swr_init)

struct FfmpegCalls {
#define ZEPLO_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    ZEPLO_FFMPEG_CALLS(ZEPLO_FFMPEG_MEMBER)
#undef ZEPLO_FFMPEG_MEMBER
};

// Loads the libraries of the versions the plug-in was built with and resolves every function, once
// per process (they stay loaded); false when a library or a function is missing, and stays false.
bool FfmpegLoaded();

// The functions; only after FfmpegLoaded returned true.
const FfmpegCalls& Ffmpeg();

} // namespace zeplo::plugin
