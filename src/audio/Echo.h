#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "audio/EqualizerSettings.h"
#include "platform/thread/CountedLock.h"

namespace zeplo {

// A delay line added back onto the signal: the single echo adds the delayed input once
// (y[n] = x[n] + g x[n - D]), the repeating echo feeds its output back (y[n] = x[n] + g y[n - D]).
// Set runs on the window thread, everything else on the decoder thread; the lock keeps the ring
// whole between them.
class Echo {
public:
    enum class Mode : int32_t { Repeating = 0, Single = 1 };

    explicit Echo(Mode mode) : mode_(mode) {}

    // Start of a playback and after a settings change: allocates the delay line when the echo is on.
    void Prepare(uint32_t channels, uint32_t sampleRate);
    void Process(uint32_t bitsPerSample, std::span<uint8_t> samples);
    // After a seek: forget the old audio.
    void Clear();
    // End of a playback.
    void ReleaseRing();

    // Param1 is the delay in ms, Param2 the level in percent; the line is made again at once.
    void Set(const EffectSettings& settings);
    void Get(EffectSettings& settings) const;

    uint32_t RingLength() const { return ringLength_; }

private:
    int32_t Step(int32_t sample);

    const Mode mode_;
    std::atomic<int32_t> enabled_{0}; // written under the lock
    int32_t delayMs_ = 100;
    int32_t levelPercent_ = 20;
    uint32_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    std::unique_ptr<int32_t[]> ring_;
    uint32_t ringLength_ = 0;
    uint32_t writeIndex_ = 0;
    uint32_t readIndex_ = 0;
    mutable CountedLock lock_;
};

} // namespace zeplo
