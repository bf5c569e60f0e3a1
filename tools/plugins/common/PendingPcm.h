#pragma once
// Decoded 16-bit PCM waiting for the engine's next buffer: decoders produce it in their own units (a
// packet, a frame, a page) and the engine takes it a buffer at a time, in whole sample frames.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeplo::plugin {

class PendingPcm {
public:
    // Room for samples more samples at the end; write them there, then Commit the count written.
    int16_t* Extend(size_t samples);
    void Commit(size_t samples) { filled_ += samples; }

    // Copies whole frames of channels samples into output, at most capacity bytes; the bytes copied.
    uint32_t Take(uint8_t* output, uint32_t capacity, uint32_t channels);

    // Drops the first samples not yet taken (decoded ahead of a seek target).
    void DropFront(size_t samples);
    // Drops the last samples (past the end a stream declares).
    void DropBack(size_t samples);

    size_t Samples() const { return filled_ - first_; }
    bool Empty() const { return filled_ == first_; }
    void Clear() { first_ = filled_ = 0; }

private:
    std::vector<int16_t> samples_;
    size_t first_ = 0;
    size_t filled_ = 0;
};

} // namespace zeplo::plugin
