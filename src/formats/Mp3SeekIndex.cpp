#include "formats/Mp3SeekIndex.h"

#include <algorithm>

namespace zeplo {

void Mp3SeekIndex::SetXingTable(std::span<const uint8_t, 100> toc, uint32_t frames, uint32_t byteCount) {
    points_.clear();
    if (frames == 0) {
        return;
    }
    const uint64_t bytes = byteCount != 0 ? std::min<uint64_t>(byteCount, AudioBytes) : AudioBytes;
    for (uint32_t percent = 0; percent < 100; ++percent) {
        const auto frame = static_cast<uint32_t>(uint64_t{frames} * percent / 100);
        const uint64_t offset = bytes * toc[percent] / 256;
        // Writers round; an entry that goes back is dropped rather than trusted.
        if (points_.empty() || (frame > points_.back().Frame && offset >= points_.back().Offset)) {
            points_.push_back({frame, offset});
        }
    }
    points_.push_back({frames, std::max(bytes, points_.back().Offset)});
}

void Mp3SeekIndex::SetVbriTable(std::span<const uint8_t> entries, uint32_t entryBytes, uint32_t scale,
                                uint32_t framesPerEntry, uint32_t frames) {
    points_.clear();
    if (entryBytes == 0 || entryBytes > 4 || framesPerEntry == 0 || frames == 0) {
        return;
    }
    points_.push_back({0, 0});
    uint64_t offset = 0;
    uint64_t frame = 0;
    for (size_t at = 0; at + entryBytes <= entries.size() && frame < frames; at += entryBytes) {
        uint32_t size = 0;
        for (uint32_t i = 0; i < entryBytes; ++i) {
            size = size << 8 | entries[at + i];
        }
        offset += uint64_t{size} * scale;
        frame = std::min<uint64_t>(frame + framesPerEntry, frames);
        points_.push_back({static_cast<uint32_t>(frame), offset});
    }
    if (points_.size() == 1) {
        points_.clear();
    }
}

uint64_t Mp3SeekIndex::OffsetOf(uint32_t frame, uint32_t frameBytes) const {
    uint64_t offset = 0;
    if (points_.empty()) {
        offset = uint64_t{frame} * frameBytes;
    } else if (frame >= points_.back().Frame) {
        offset = points_.back().Offset;
    } else {
        // The first point past the frame, and the one before it (the first point is frame 0).
        auto next = std::upper_bound(points_.begin(), points_.end(), frame,
                                     [](uint32_t f, const Point& p) { return f < p.Frame; });
        const Point& before = *(next - 1);
        offset = before.Offset +
                 (next->Offset - before.Offset) * (frame - before.Frame) / (next->Frame - before.Frame);
    }
    return std::min(offset, AudioBytes);
}

} // namespace zeplo
