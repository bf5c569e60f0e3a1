/*
 * Queues samples in one vector between first_ (next to take) and filled_ (end of the committed
 * ones). Taking only moves first_; the space is reused once the queue is empty.
 */
#include "PendingPcm.h"

#include <algorithm>
#include <cstring>

namespace zeplo::plugin {

int16_t* PendingPcm::Extend(size_t samples) {
    if (first_ == filled_) {
        first_ = filled_ = 0; // all taken: start again at the front rather than grow
    }
    if (samples_.size() < filled_ + samples) {
        samples_.resize(filled_ + samples);
    }
    // Valid only until the next Extend, which may reallocate.
    return samples_.data() + filled_;
}

uint32_t PendingPcm::Take(uint8_t* output, uint32_t capacity, uint32_t channels) {
    const size_t frameSamples = channels == 0 ? 1 : channels;
    // Rounds down to whole frames: 10 bytes in stereo hold 5 samples, so 4 are taken, 8 bytes.
    const size_t samples = std::min<size_t>(capacity / 2 / frameSamples * frameSamples, Samples());
    if (samples == 0) {
        return 0;
    }
    std::memcpy(output, samples_.data() + first_, samples * 2);
    first_ += samples;
    return static_cast<uint32_t>(samples * 2);
}

void PendingPcm::DropFront(size_t samples) {
    first_ += std::min(samples, Samples());
}

void PendingPcm::DropBack(size_t samples) {
    filled_ -= std::min(samples, Samples());
}

} // namespace zeplo::plugin
