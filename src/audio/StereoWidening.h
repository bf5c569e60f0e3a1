#pragma once
#include <atomic>
#include <cstdint>
#include <span>

#include "audio/EqualizerSettings.h"

namespace zeplo {

// Pushes left and right apart by adding each channel's difference from the other, with a gain that
// keeps the loudness down. Single 32-bit settings, read by the decoder thread without a lock.
class StereoWidening {
public:
    StereoWidening();
    virtual ~StereoWidening() = default;

    // Param2 is the width in percent, clamped to 0..100; Param1 is ignored.
    void Set(const EffectSettings& settings);
    void Get(EffectSettings& settings) const;
    // Two-channel PCM only.
    void Process(uint32_t bitsPerSample, std::span<uint8_t> samples) const;

    int32_t GainPercent() const { return gainPercent_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> enabled_{0};
    std::atomic<int32_t> widthPercent_{20};
    std::atomic<int32_t> gainPercent_{0};
};

} // namespace zeplo
