#include "FfmpegFiles.h"

#include <algorithm>

#include "FfmpegContainer.h"
#include "FfmpegLibrary.h"

namespace zeplo::plugin {

namespace {

// How far before a seek target decoding starts, so that a codec that overlaps its frames (AAC,
// WMA) has its state again when the target comes.
constexpr int64_t kSeekPrerollMs = 100;

int FindAudioStream(AVFormatContext* container, const AVCodec** decoder) {
    return Ffmpeg().av_find_best_stream(container, AVMEDIA_TYPE_AUDIO, -1, -1, decoder, 0);
}

} // namespace

bool FfmpegFilePlayer::Open(const std::string& path) {
    Close();
    container_ = OpenContainer(path);
    if (!container_ || Ffmpeg().avformat_find_stream_info(container_, nullptr) < 0) {
        Close();
        return false;
    }
    streamIndex_ = FindAudioStream(container_, &decoder_);
    if (streamIndex_ < 0 || !decoder_) {
        Close();
        return false;
    }
    packet_ = Ffmpeg().av_packet_alloc();
    frame_ = Ffmpeg().av_frame_alloc();
    if (!packet_ || !frame_ || !OpenDecoder() || codec_->sample_rate <= 0 ||
        codec_->ch_layout.nb_channels <= 0) {
        Close();
        return false;
    }
    // Everything but the audio stream is passed over in the demuxer.
    for (unsigned i = 0; i < container_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_) {
            container_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    rate_ = codec_->sample_rate;
    channels_ = std::min(codec_->ch_layout.nb_channels, 2);
    const AVStream* stream = container_->streams[streamIndex_];
    int64_t duration = 0;
    if (stream->duration > 0) {
        duration = Ffmpeg().av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate_});
    } else if (container_->duration > 0) {
        duration = Ffmpeg().av_rescale(container_->duration, rate_, AV_TIME_BASE);
    }
    totalFrames_ = static_cast<uint64_t>(std::max<int64_t>(duration, 0));
    return true;
}

bool FfmpegFilePlayer::OpenDecoder() {
    Ffmpeg().avcodec_free_context(&codec_);
    const AVStream* stream = container_->streams[streamIndex_];
    codec_ = Ffmpeg().avcodec_alloc_context3(decoder_);
    if (!codec_ || Ffmpeg().avcodec_parameters_to_context(codec_, stream->codecpar) < 0) {
        Ffmpeg().avcodec_free_context(&codec_);
        return false;
    }
    // The decoder then drops the encoder's priming samples and keeps time in the stream's units.
    codec_->pkt_timebase = stream->time_base;
    if (Ffmpeg().avcodec_open2(codec_, decoder_, nullptr) < 0) {
        Ffmpeg().avcodec_free_context(&codec_);
        return false;
    }
    return true;
}

void FfmpegFilePlayer::Close() {
    // Nothing of FFmpeg's is called for what it never made: the plug-in is closed and released before
    // any file of its list may have loaded the libraries.
    if (converter_) {
        Ffmpeg().swr_free(&converter_);
    }
    if (frame_) {
        Ffmpeg().av_frame_free(&frame_);
    }
    if (packet_) {
        Ffmpeg().av_packet_free(&packet_);
    }
    if (codec_) {
        Ffmpeg().avcodec_free_context(&codec_);
    }
    CloseContainer(container_);
    decoder_ = nullptr;
    streamIndex_ = -1;
    channels_ = rate_ = 0;
    converterFormat_ = -1;
    converterChannels_ = 0;
    totalFrames_ = 0;
    dropBefore_ = -1;
    draining_ = false;
    pending_.Clear();
}

int32_t FfmpegFilePlayer::BitrateKbps() const {
    if (!container_) {
        return 0;
    }
    const int64_t bitrate = container_->bit_rate > 0 ? container_->bit_rate
                                                     : container_->streams[streamIndex_]->codecpar->bit_rate;
    return static_cast<int32_t>(std::clamp<int64_t>(bitrate / 1000, 0, INT32_MAX));
}

int64_t FfmpegFilePlayer::StartTime() const {
    const int64_t start = container_->streams[streamIndex_]->start_time;
    return start != AV_NOPTS_VALUE ? start : 0;
}

int64_t FfmpegFilePlayer::FrameOf(int64_t timestamp) const {
    return Ffmpeg().av_rescale_q(timestamp - StartTime(), container_->streams[streamIndex_]->time_base,
                                 AVRational{1, rate_});
}

bool FfmpegFilePlayer::SetUpConverter(const AVFrame* frame) {
    Ffmpeg().swr_free(&converter_);
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        Ffmpeg().av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    } else if (Ffmpeg().av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
        return false;
    }
    AVChannelLayout out{};
    Ffmpeg().av_channel_layout_default(&out, channels_);
    const int made = Ffmpeg().swr_alloc_set_opts2(&converter_, &out, AV_SAMPLE_FMT_S16, rate_, &in,
                                                  static_cast<AVSampleFormat>(frame->format),
                                                  frame->sample_rate, 0, nullptr);
    Ffmpeg().av_channel_layout_uninit(&in);
    Ffmpeg().av_channel_layout_uninit(&out);
    if (made < 0 || Ffmpeg().swr_init(converter_) < 0) {
        Ffmpeg().swr_free(&converter_);
        return false;
    }
    converterFormat_ = frame->format;
    converterChannels_ = frame->ch_layout.nb_channels;
    return true;
}

bool FfmpegFilePlayer::Convert(const AVFrame* frame, uint8_t* output, uint32_t room, uint32_t* written) {
    *written = 0;
    if (!converter_ || frame->format != converterFormat_ ||
        frame->ch_layout.nb_channels != converterChannels_) {
        if (!SetUpConverter(frame)) {
            return false;
        }
    }
    const int most = Ffmpeg().swr_get_out_samples(converter_, frame->nb_samples);
    if (most < 0) {
        return false;
    }
    const auto frameBytes = static_cast<uint32_t>(channels_) * 2;
    // Straight into the engine's buffer when the frame fits there and none of it is to be dropped: the
    // PCM is then written once.
    if (dropBefore_ < 0 && static_cast<uint64_t>(most) * frameBytes <= room) {
        const int frames = Ffmpeg().swr_convert(
            converter_, &output, most, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        *written = frames > 0 ? static_cast<uint32_t>(frames) * frameBytes : 0;
        return frames >= 0;
    }
    int16_t* out = pending_.Extend(static_cast<size_t>(most) * static_cast<size_t>(channels_));
    auto* target = reinterpret_cast<uint8_t*>(out);
    const int frames = Ffmpeg().swr_convert(
        converter_, &target, most, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (frames < 0) {
        return false;
    }
    pending_.Commit(static_cast<size_t>(frames) * static_cast<size_t>(channels_));
    // After a seek, the samples decoded ahead of the target are dropped by their time (pending_ held
    // nothing before this frame: frames are decoded only once it is empty).
    if (dropBefore_ >= 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        const int64_t start = FrameOf(frame->best_effort_timestamp);
        const int64_t early = std::min<int64_t>(dropBefore_ - start, frames);
        if (early > 0) {
            pending_.DropFront(static_cast<size_t>(early) * static_cast<size_t>(channels_));
        }
        if (start + frames >= dropBefore_) {
            dropBefore_ = -1;
        }
    }
    return true;
}

bool FfmpegFilePlayer::DecodeMore(uint8_t* output, uint32_t room, uint32_t* written, bool* failed) {
    *failed = false;
    for (;;) {
        const int received = Ffmpeg().avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            const bool converted = Convert(frame_, output, room, written);
            Ffmpeg().av_frame_unref(frame_);
            if (!converted) {
                *failed = true;
                return false;
            }
            return true;
        }
        if (received == AVERROR_EOF) {
            return false;
        }
        if (received != AVERROR(EAGAIN)) {
            *failed = true;
            return false;
        }
        if (draining_) {
            return false;
        }
        const int read = Ffmpeg().av_read_frame(container_, packet_);
        if (read < 0) {
            // The end of the file (or an unreadable rest of it): the decoder gives up what it holds.
            draining_ = true;
            Ffmpeg().avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == streamIndex_) {
            const int sent = Ffmpeg().avcodec_send_packet(codec_, packet_);
            // A damaged packet is passed over, as a player does; only a broken decoder ends the file.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                Ffmpeg().av_packet_unref(packet_);
                *failed = true;
                return false;
            }
        }
        Ffmpeg().av_packet_unref(packet_);
    }
}

FfmpegFilePlayer::Result FfmpegFilePlayer::Decode(uint8_t* output, uint32_t capacity, uint32_t* written) {
    *written = 0;
    if (!codec_) {
        return Result::Error;
    }
    const uint32_t frameBytes = static_cast<uint32_t>(channels_) * 2;
    const uint32_t room = capacity / frameBytes * frameBytes;
    while (*written < room) {
        if (!pending_.Empty()) {
            *written += pending_.Take(output + *written, room - *written, static_cast<uint32_t>(channels_));
            continue;
        }
        bool failed = false;
        uint32_t direct = 0;
        if (!DecodeMore(output + *written, room - *written, &direct, &failed)) {
            return failed ? Result::Error : Result::Last;
        }
        *written += direct;
    }
    return Result::More;
}

bool FfmpegFilePlayer::Seek(uint64_t frame) {
    if (!codec_ || (totalFrames_ > 0 && frame >= totalFrames_)) {
        return false;
    }
    const AVStream* stream = container_->streams[streamIndex_];
    const int64_t preroll = std::max<int64_t>(kSeekPrerollMs * rate_ / 1000, stream->codecpar->seek_preroll);
    // Before the start too, where an encoder's priming frames lie (the codec needs them); a container
    // that has nothing there is taken to its start.
    const int64_t start = static_cast<int64_t>(frame) - preroll;
    const int64_t timestamp =
        Ffmpeg().av_rescale_q(start, AVRational{1, rate_}, stream->time_base) + StartTime();
    if (Ffmpeg().av_seek_frame(container_, streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
        (start >= 0 ||
         Ffmpeg().av_seek_frame(container_, streamIndex_, StartTime(), AVSEEK_FLAG_BACKWARD) < 0)) {
        return false;
    }
    // A new decoder rather than a flushed one: its noise generator (AAC fills bands with noise) starts
    // afresh too, so a rewound file plays exactly as it did the first time.
    if (!OpenDecoder()) {
        return false;
    }
    pending_.Clear();
    draining_ = false;
    dropBefore_ = static_cast<int64_t>(frame);
    return true;
}

bool FfmpegFilePlayer::GetTags(TrackInfo& info) const {
    if (!container_) {
        return false;
    }
    ContainerTagsToTrackInfo(container_, info);
    return true;
}

bool ReadFfmpegFileTags(const std::string& path, TrackInfo& info) {
    AVFormatContext* container = OpenContainer(path);
    if (!container) {
        return false;
    }
    ContainerTagsToTrackInfo(container, info);
    CloseContainer(container);
    return true;
}

bool IsFfmpegFile(const std::string& path) {
    AVFormatContext* container = OpenContainer(path);
    if (!container) {
        return false;
    }
    const AVCodec* decoder = nullptr;
    const bool playable = Ffmpeg().avformat_find_stream_info(container, nullptr) >= 0 &&
                          FindAudioStream(container, &decoder) >= 0 && decoder != nullptr;
    CloseContainer(container);
    return playable;
}

} // namespace zeplo::plugin
