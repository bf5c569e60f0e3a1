// The baseline of the FFmpeg plug-in's CPU benchmark: a bare libavformat and libavcodec loop over the
// best audio stream of a file, converted by libswresample to 16-bit (two channels at most) as the
// plug-in converts it, the samples discarded.
//   avcodec-decode-loop IN
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: avcodec-decode-loop IN\n");
        return 2;
    }
    AVFormatContext* container = nullptr;
    const AVCodec* decoder = nullptr;
    int stream = -1;
    // The calls run left to right and stop at the first failure. The last one returns the stream's
    // index and also sets decoder, so the codec is chosen from the container's own data.
    if (avformat_open_input(&container, argv[1], nullptr, nullptr) < 0 ||
        avformat_find_stream_info(container, nullptr) < 0 ||
        (stream = av_find_best_stream(container, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0)) < 0) {
        std::fprintf(stderr, "avcodec-decode-loop: cannot open %s\n", argv[1]);
        return 1;
    }
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, container->streams[stream]->codecpar);
    // Packets carry timestamps in the stream's time base, and the codec context has no other way
    // to learn it, so this comes before avcodec_open2.
    codec->pkt_timebase = container->streams[stream]->time_base;
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
        return 1;
    }
    // Mono stays mono and stereo stays stereo; a 5.1 stream has six channels, so min(6, 2) gives a
    // stereo down-mix.
    const int channels = std::min(codec->ch_layout.nb_channels, 2);
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext* converter = nullptr;
    // Input and output rates are the same, so the converter changes the sample format and channel
    // layout but does not resample.
    if (swr_alloc_set_opts2(&converter, &out, AV_SAMPLE_FMT_S16, codec->sample_rate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(converter) < 0) {
        return 1;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int16_t> pcm;
    uint64_t frames = 0;
    // Takes frames until the decoder has no more to give, since one packet may yield none or
    // several. Emptying it after each packet leaves room for the next avcodec_send_packet.
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            pcm.resize(static_cast<size_t>(swr_get_out_samples(converter, frame->nb_samples) * channels));
            auto* target = reinterpret_cast<uint8_t*>(pcm.data());
            // S16 is an interleaved format, so one target pointer is enough, while extended_data
            // may hold a pointer per channel for planar input. The result counts samples per
            // channel: a stereo frame of 1152 samples adds 1152, not 2304.
            const int got = swr_convert(converter, &target, frame->nb_samples * 2,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            frames += got > 0 ? static_cast<uint64_t>(got) : 0;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(container, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet marks the end of the input and makes the decoder hand out the frames it still
    // holds back; the drain after it counts them.
    avcodec_send_packet(codec, nullptr);
    drain();
    std::printf("%llu frames\n", static_cast<unsigned long long>(frames));
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&converter);
    avcodec_free_context(&codec);
    avformat_close_input(&container);
    return 0;
}
