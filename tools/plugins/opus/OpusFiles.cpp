/*
 * Checks, opens and decodes Ogg Opus files into interleaved 16-bit PCM, and copies their comments
 * into a TrackInfo. Open settles the channel count and length once for the whole file, and Decode,
 * Seek and BitrateKbps then rely on that state until Close resets it. Tags come either from the
 * open player or through a short-lived handle of their own, both ending in the same comment loop.
 */
#include "OpusFiles.h"

#include <opus/opusfile.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "formats/VorbisComment.h"

namespace zeplo::plugin {

namespace {

constexpr size_t kPageHeaderBytes = 27;

} // namespace

bool HasOpusSignature(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    // The first page: "OggS", version 0, the beginning-of-stream flag; its first packet is the
    // identification header, which starts after the segment table.
    unsigned char page[kPageHeaderBytes + 255 + 8];
    const size_t got = std::fread(page, 1, sizeof(page), file);
    std::fclose(file);
    if (got < kPageHeaderBytes || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 ||
        (page[5] & 0x02) == 0) {
        return false;
    }
    // Byte 26 counts the segment table's entries, one byte apiece. With one entry the packet
    // starts at 28, so 36 bytes must have been read; with 255 it starts at 282 and its 8 bytes end
    // exactly at the buffer's 290.
    const size_t packet = kPageHeaderBytes + page[26];
    return got >= packet + 8 && std::memcmp(page + packet, "OpusHead", 8) == 0;
}

bool OpusTagsToTrackInfo(const OpusTags* tags, TrackInfo& info) {
    if (!tags) {
        return false;
    }
    // Comments carry explicit lengths, so the text is passed by length and null or empty entries
    // are skipped.
    for (int i = 0; i < tags->comments; ++i) {
        if (tags->user_comments[i] && tags->comment_lengths[i] > 0) {
            ApplyVorbisComment(
                std::string_view(tags->user_comments[i], static_cast<size_t>(tags->comment_lengths[i])),
                info);
        }
    }
    return true;
}

bool OpusFilePlayer::Open(const std::string& path) {
    if (!HasOpusSignature(path)) {
        return false;
    }
    // A file that does not open leaves the one open before as it was.
    int error = 0;
    OggOpusFile* opened = op_open_file(path.c_str(), &error);
    if (!opened) {
        return false;
    }
    Close();
    file_ = opened;
    // Without dither the 16-bit output is the decoder's own, rounded: the same samples on every
    // decode, so a seek, a rewind and a gapless join reproduce them exactly.
    op_set_dither_enabled(file_, 0);
    const int links = op_link_count(file_);
    const int first = op_channel_count(file_, 0);
    bool sameCount = true;
    for (int link = 1; link < links; ++link) {
        sameCount = sameCount && op_channel_count(file_, link) == first;
    }
    // The output format cannot change midway, so a mono link followed by a stereo one makes the
    // whole file stereo.
    downMix_ = first > 2 || !sameCount;
    channels_ = downMix_ ? 2 : first;
    const ogg_int64_t total = op_pcm_total(file_, -1);
    // A negative total is an error code from libopusfile; stored as 0, it makes Seek refuse every
    // frame.
    totalFrames_ = total > 0 ? static_cast<uint64_t>(total) : 0;
    return true;
}

void OpusFilePlayer::Close() {
    if (file_) {
        op_free(file_);
    }
    file_ = nullptr;
    channels_ = 0;
    downMix_ = false;
    totalFrames_ = 0;
}

int32_t OpusFilePlayer::BitrateKbps() const {
    const opus_int32 bitrate = file_ ? op_bitrate(file_, -1) : 0;
    return bitrate > 0 ? static_cast<int32_t>(bitrate / 1000) : 0;
}

OpusFilePlayer::Result OpusFilePlayer::Decode(uint8_t* output, uint32_t capacity, uint32_t* written) {
    *written = 0;
    if (!file_ || channels_ == 0) {
        return Result::Error;
    }
    auto* pcm = reinterpret_cast<opus_int16*>(output);
    const uint32_t frameBytes = static_cast<uint32_t>(channels_) * 2;
    // Dividing first drops a partial frame: 4099 bytes of stereo give 1024 frames, so 2048
    // samples.
    const uint32_t room = capacity / frameBytes * static_cast<uint32_t>(channels_); // samples
    uint32_t filled = 0;
    while (filled < room) {
        const int space = static_cast<int>(room - filled);
        const int frames = downMix_ ? op_read_stereo(file_, pcm + filled, space)
                                    : op_read(file_, pcm + filled, space, nullptr);
        if (frames == OP_HOLE) {
            continue; // damaged data was skipped; decoding goes on after it
        }
        if (frames < 0) {
            *written = filled * 2;
            return Result::Error;
        }
        if (frames == 0) {
            *written = filled * 2;
            return Result::Last;
        }
        // The read calls take space in samples but return frames per channel, hence the
        // multiplication. They may return less than asked, so the loop goes on until the buffer is
        // full.
        filled += static_cast<uint32_t>(frames * channels_);
    }
    *written = filled * 2;
    return Result::More;
}

bool OpusFilePlayer::Seek(uint64_t frame) {
    if (!file_ || frame >= totalFrames_) {
        return false;
    }
    return op_pcm_seek(file_, static_cast<ogg_int64_t>(frame)) == 0;
}

bool OpusFilePlayer::GetTags(TrackInfo& info) const {
    return file_ && OpusTagsToTrackInfo(op_tags(file_, 0), info);
}

bool ReadOpusFileTags(const std::string& path, TrackInfo& info) {
    if (!HasOpusSignature(path)) {
        return false;
    }
    int error = 0;
    // op_test_file reads just enough to recognise the stream and its headers, without the full
    // open's seeking through links. The tags belong to this handle, so they are applied before
    // op_free.
    OggOpusFile* file = op_test_file(path.c_str(), &error);
    if (!file) {
        return false;
    }
    const bool read = OpusTagsToTrackInfo(op_tags(file, 0), info);
    op_free(file);
    return read;
}

} // namespace zeplo::plugin
