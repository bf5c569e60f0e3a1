#pragma once
// One file through libavformat and libavcodec: the best audio stream, as 16-bit PCM at the file's
// rate, mono or stereo as the file is and more channels down-mixed to stereo by libswresample.
#include <cstdint>
#include <string>

#include "../common/PendingPcm.h"
#include "formats/TrackInfo.h"

struct AVFormatContext;
struct AVCodec;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace zeplo::plugin {

class FfmpegFilePlayer {
public:
    enum class Result { More, Last, Error };

    FfmpegFilePlayer() = default;
    ~FfmpegFilePlayer() { Close(); }
    FfmpegFilePlayer(const FfmpegFilePlayer&) = delete;
    FfmpegFilePlayer& operator=(const FfmpegFilePlayer&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return codec_ != nullptr; }

    int32_t Channels() const { return channels_; }
    int32_t SampleRate() const { return rate_; }
    uint64_t TotalFrames() const { return totalFrames_; }
    int32_t BitrateKbps() const;

    // Fills output with whole frames, at most capacity bytes; *written gets the count.
    Result Decode(uint8_t* output, uint32_t capacity, uint32_t* written);
    // To the sample frame; false past the end or when the container cannot seek.
    bool Seek(uint64_t frame);
    bool GetTags(TrackInfo& info) const;

private:
    int64_t StartTime() const;                // of the audio stream, in its time base
    int64_t FrameOf(int64_t timestamp) const; // the sample frame a time stamp of the stream stands for
    // The frame as 16-bit PCM: straight into output when it fits in room (*written gets the bytes),
    // else into pending_.
    bool Convert(const AVFrame* frame, uint8_t* output, uint32_t room, uint32_t* written);
    bool SetUpConverter(const AVFrame* frame);
    // Decodes the next frame, into output or pending_ as Convert does; false at the end (*failed on
    // an error).
    bool DecodeMore(uint8_t* output, uint32_t room, uint32_t* written, bool* failed);

    bool OpenDecoder(); // a fresh decoder for the audio stream

    AVFormatContext* container_ = nullptr;
    const AVCodec* decoder_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* converter_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int32_t streamIndex_ = -1;
    int32_t channels_ = 0;
    int32_t rate_ = 0;
    int32_t converterFormat_ = -1; // the sample format and channel count the converter takes
    int32_t converterChannels_ = 0;
    uint64_t totalFrames_ = 0;
    int64_t dropBefore_ = -1; // after a seek: the frame the output starts at; -1 when none
    bool draining_ = false;   // the demuxer is done; the decoder hands out what it holds
    PendingPcm pending_;
};

// The tags of a file that is not open, from its container's header alone.
bool ReadFfmpegFileTags(const std::string& path, TrackInfo& info);
// True when the file is one of the plug-in's containers with an audio stream it can decode.
bool IsFfmpegFile(const std::string& path);

} // namespace zeplo::plugin
