#pragma once
#include <atomic>
#include <cstdint>
#include <span>

#include "platform/thread/CountedLock.h"

namespace zeplo {

// A low shelf at 145 Hz raising the bass by up to 7 dB (level 0..20), followed by a gain that keeps
// the peaks in range. Coefficients are fixed point scaled by 2^24; the level is set on the window
// thread and the filter runs on the decoder thread, under the lock.
class BassBoost {
public:
    static constexpr int32_t kMaxLevel = 20;

    // Start of a playback: designs the filter for the format.
    void Design(uint32_t channels, uint32_t sampleRate);
    // End of a playback.
    void ClearFormat();
    // After a seek.
    void ResetState();
    // Clamped to 0..20; 0 switches the filter off. The filter is designed again at once.
    void SetLevel(int32_t level);
    int32_t Level() const;
    void Process(uint32_t bitsPerSample, std::span<uint8_t> samples);

    int32_t GainPercent() const { return gainPercent_; }
    // b0, b1, b2, a1, a2 as used by Process.
    const int64_t* Coefficients() const { return coefficients_; }

private:
    struct ChannelState {
        int32_t x1, x2, y1, y2;
    };
    int32_t Filter(ChannelState& state, int32_t x) const;

    std::atomic<int32_t> level_{0}; // written under the lock
    int32_t gainPercent_ = 100;
    uint32_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    int64_t coefficients_[5] = {};
    ChannelState state_[2] = {};
    mutable CountedLock lock_;
};

} // namespace zeplo
