#pragma once
// Ogg Opus files through libopusfile: 16-bit output at 48 kHz, mono or stereo as the file is, more
// channels (or links that change their count) down-mixed to stereo; seeks to the sample.
#include <cstdint>
#include <string>

#include "formats/TrackInfo.h"

struct OggOpusFile;
struct OpusTags;

namespace zeplo::plugin {

// True when the file's first Ogg page begins an Opus stream.
bool HasOpusSignature(const std::string& path);

// The comments of an Opus header into a TrackInfo; false without comments.
bool OpusTagsToTrackInfo(const OpusTags* tags, TrackInfo& info);

class OpusFilePlayer {
public:
    enum class Result { More, Last, Error };

    OpusFilePlayer() = default;
    ~OpusFilePlayer() { Close(); }
    OpusFilePlayer(const OpusFilePlayer&) = delete;
    OpusFilePlayer& operator=(const OpusFilePlayer&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    int32_t Channels() const { return channels_; }
    uint64_t TotalFrames() const { return totalFrames_; } // at 48 kHz
    int32_t BitrateKbps() const;

    // Fills output with whole frames, at most capacity bytes; *written gets the count.
    Result Decode(uint8_t* output, uint32_t capacity, uint32_t* written);
    // To the 48 kHz sample frame; false (and nothing moved) past the end or on an error.
    bool Seek(uint64_t frame);
    bool GetTags(TrackInfo& info) const;

private:
    OggOpusFile* file_ = nullptr;
    int32_t channels_ = 0;
    bool downMix_ = false;
    uint64_t totalFrames_ = 0;
};

// The tags of a file that is not open, from its headers alone.
bool ReadOpusFileTags(const std::string& path, TrackInfo& info);

} // namespace zeplo::plugin
