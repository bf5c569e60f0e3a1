#include "formats/Mp3SeekIndex.h"

#include <algorithm>
#include <memory>
#include <new>

#include "formats/Mp3Source.h"
#include "input/ByteSource.h"

namespace zeplo {

namespace {

constexpr uint32_t kWalkBytes = 64 * 1024;
// Frames walked at least, also in a constant-rate file.
constexpr uint32_t kSampleFrames = 64;

bool SeekTo(ByteSource& file, uint64_t position) {
    return file.Seek(static_cast<int64_t>(position), SeekOrigin::Begin) != NoPosition;
}

} // namespace

bool Mp3SeekIndex::FrameStart(ByteSource& file, const FormatInfo& format, uint32_t frame,
                              uint64_t& position) {
    if (frame == 0) {
        position = FirstMusic;
        return true;
    }
    // The first frames are walked in any case: they settle the seeks near the start, and show how the
    // writer pads a constant rate.
    WalkTo(file, format, Walk ? frame : std::min<uint32_t>(frame, kSampleFrames));
    if (frame < walked_.size()) {
        position = walked_[frame];
        return true;
    }
    if (Walk || walked_.size() < 2) {
        return false;
    }
    // A constant rate: a frame is FrameSamples / 8 x bit rate / rate bytes, the padding bit spreading
    // the fraction over the frames. Some writers never pad; the frames walked show which it is.
    const uint64_t rate = static_cast<uint32_t>(std::max(format.SampleRate, 1));
    const uint64_t nominal = uint64_t{static_cast<uint32_t>(format.FrameSamples)} *
                             static_cast<uint32_t>(format.Bitrate) * 125; // bytes per frame x rate
    const uint64_t walkedFrames = walked_.size() - 1;
    const uint64_t walkedBytes = walked_.back() - walked_.front();
    // Per frame and over the walk, in bytes x rate: the nominal size when the walk agrees within half
    // a byte, else what the walk found.
    const uint64_t measured = walkedBytes * rate / walkedFrames;
    const uint64_t perFrame =
        (measured > nominal ? measured - nominal : nominal - measured) * 2 < rate ? nominal : measured;
    const uint64_t reckoned = walked_.back() + (uint64_t{frame} - walkedFrames) * perFrame / rate;
    if (reckoned >= AudioStart + AudioBytes ||
        !SeekTo(file, std::max(walked_.back(), reckoned - std::min<uint64_t>(reckoned, 4)))) {
        return false;
    }
    position = FindMatchingSync(file, format.Version, format.Layer);
    return position != NoPosition && position < AudioStart + AudioBytes;
}

bool Mp3SeekIndex::WalkTo(ByteSource& file, const FormatInfo& format, uint32_t frame) {
    if (next_ == 0) {
        next_ = FirstMusic;
    }
    const uint64_t end = AudioStart + AudioBytes;
    std::unique_ptr<uint8_t[]> chunk;
    while (walked_.size() <= frame && !ended_) {
        if (!chunk) {
            chunk.reset(new (std::nothrow) uint8_t[kWalkBytes]);
            if (!chunk) {
                return false;
            }
        }
        uint32_t held = 0;
        const auto want = static_cast<uint32_t>(std::min<uint64_t>(kWalkBytes, end - std::min(end, next_)));
        if (want < 4 || !SeekTo(file, next_) || !file.Read(chunk.get(), want, &held) || held < 4) {
            ended_ = true;
            break;
        }
        uint32_t at = 0;
        bool inSync = true;
        while (at + 4 <= held && walked_.size() <= frame) {
            FormatInfo header;
            const bool valid =
                MpegHeader::Parse(chunk.get() + at, header) && MpegHeader::SameStream(header, format);
            // After lost sync a header counts only when the next frame's header follows it.
            FormatInfo following;
            const uint64_t after = uint64_t{at} + static_cast<uint32_t>(header.FrameBytes);
            if (valid && (inSync || (after + 4 <= held && MpegHeader::Parse(chunk.get() + after, following) &&
                                     MpegHeader::SameStream(following, format)))) {
                walked_.push_back(next_ + at);
                at += static_cast<uint32_t>(header.FrameBytes);
                inSync = true;
            } else {
                ++at;
                inSync = false;
            }
        }
        // A header cut by the chunk's end, or a frame reaching past it, is read with the next chunk.
        next_ += at;
        if (next_ >= end) {
            ended_ = true;
        }
    }
    return walked_.size() > frame;
}

} // namespace zeplo
