#pragma once
#include <cstddef>
#include <cstdint>

namespace zeplo {

// The bytes of one metadata block (its length byte first) that are kept; a longer block still leaves
// the audio but is not kept, so no title is taken from it.
inline constexpr size_t kMetaBufBytes = 260;

// Takes the ICY metadata blocks out of the audio as it arrives, in runs of any size: every MetaInt
// audio bytes come one length byte L and L x 16 bytes of text. A block may be split over any number of
// runs. The last complete block that fitted is kept for the title.
class IcyMetadataFilter {
public:
    // Starts a new response; 0 (or less) means the stream carries no metadata.
    void Reset(int32_t metaInt);

    // Moves the audio bytes of the run together at its front and returns how many bytes were removed.
    // Sets BlockCompleted when a non-empty block that fitted ended inside this run.
    size_t Remove(uint8_t* run, size_t length);

    int32_t MetaInt() const { return metaInt_; }
    // Audio bytes until the next block; negative: text bytes of the current block still to come.
    int64_t MetaLeft() const { return metaLeft_; }
    bool BlockCompleted() const { return completed_; }
    const uint8_t* Block() const { return block_; }
    size_t BlockLength() const { return blockLength_; }

private:
    int32_t metaInt_ = 0;
    int64_t metaLeft_ = 0;
    bool completed_ = false;
    uint8_t pending_[kMetaBufBytes] = {};
    size_t pendingStored_ = 0;
    size_t pendingTotal_ = 0;
    uint8_t block_[kMetaBufBytes] = {};
    size_t blockLength_ = 0;
};

// The title of a complete metadata block (length byte first), "StreamTitle='...';", read as a station
// text (StreamText.h) into out (capacity characters, terminator included). False, with out empty, when the
// block is incomplete or names no title.
bool ParseStreamTitle(const uint8_t* block, size_t length, char16_t* out, int32_t capacity);

} // namespace zeplo
