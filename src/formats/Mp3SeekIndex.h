#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace zeplo {

// Where the frames of an MPEG audio file lie. Offsets count from the first frame, since tags in front
// (an ID3v2 tag with a cover can be larger than the audio) are not audio.
class Mp3SeekIndex {
public:
    uint64_t AudioStart = 0; // file position of the first frame
    uint64_t AudioBytes = 0; // from the first frame to the end, less a trailing ID3v1 tag

    // A Xing or LAME "Info" table of contents: 100 bytes, entry i the position of i percent of the
    // frames in 256ths of byteCount (0: the audio bytes).
    void SetXingTable(std::span<const uint8_t, 100> toc, uint32_t frames, uint32_t byteCount);
    // A VBRI table: the byte size of every framesPerEntry frames, each entry entryBytes big-endian
    // bytes times scale.
    void SetVbriTable(std::span<const uint8_t> entries, uint32_t entryBytes, uint32_t scale,
                      uint32_t framesPerEntry, uint32_t frames);
    bool HasTable() const { return !points_.empty(); }

    // The offset from AudioStart of a frame: from the table between its points, else frame x
    // frameBytes (the constant-rate estimate). Never past the audio.
    uint64_t OffsetOf(uint32_t frame, uint32_t frameBytes) const;

private:
    struct Point {
        uint32_t Frame;
        uint64_t Offset;
    };
    std::vector<Point> points_; // rising in both fields; the last is the end of the audio
};

} // namespace zeplo
