#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/EqualizerSettings.h"
#include "platform/thread/CountedLock.h"

namespace zeplo {

// Subtracts a copy of the signal delayed by 6 ms plus a sweep of up to about 2 ms, the sweep a
// triangle of about one second, the right channel half a period behind the left. Two-channel PCM
// only. Set runs on the window thread, the rest on the decoder thread, under the lock.
class Flanger {
public:
    Flanger();

    // Start of a playback: one second of delay line per channel.
    void Prepare(uint32_t sampleRate);
    // After a seek and after Set.
    void Reset();
    // End of a playback.
    void Release();

    // Param2 is the depth in percent; Param1 is ignored and left as it is on reading.
    void Set(const EffectSettings& settings);
    void Get(EffectSettings& settings) const;
    void Process(uint32_t bitsPerSample, std::span<uint8_t> samples);

    int32_t GainPercent() const { return gainPercent_; }
    uint32_t LineLength() const { return lineLength_; }

private:
    int32_t Step(uint32_t channel, int32_t sample);
    int32_t WorkingDepth() const;

    std::atomic<int32_t> enabled_{0}; // written under the lock
    int32_t depthPercent_ = 20;
    int32_t gainPercent_ = 0;
    uint32_t lineLength_ = 0;
    uint32_t writeIndex_[2] = {};
    uint32_t phase_[2] = {};
    int32_t baseDelay_ = 0;
    int32_t sweepStep_ = 1;
    std::unique_ptr<int32_t[]> lines_[2];
    mutable CountedLock lock_;
};

} // namespace zeplo
