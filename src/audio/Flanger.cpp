/*
 * Mixes each sample with an inverted copy of an earlier one whose distance drifts slowly. Prepare
 * has to allocate the delay lines first: Process leaves the samples alone while lineLength_ is 0,
 * and Release returns it to 0. For each whole frame Process calls Step once per channel, which
 * reads the line, stores the input and returns the mix. Prepare and Set call Reset while holding
 * lock_, so the lock must let its owner enter again.
 */
#include "audio/Flanger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace zeplo {
namespace {

// The depth is stored as given; the arithmetic uses it within these bounds so that no setting can
// overflow the 64-bit sums (or the gain's conversion) while every sensible depth stays exact.
constexpr int32_t kDepthBound = 1000;

// Below this a line is too short for the 6 ms base delay and the sweep.
constexpr uint32_t kMinimumRate = 1000;

} // namespace

Flanger::Flanger() {
    gainPercent_ = static_cast<int32_t>(std::pow(10.0, -0.035 * WorkingDepth() / 20.0) * 100.0);
}

int32_t Flanger::WorkingDepth() const {
    return std::clamp(depthPercent_, -kDepthBound, kDepthBound);
}

void Flanger::Prepare(uint32_t sampleRate) {
    CountedLockGuard guard(lock_);
    Release();
    if (sampleRate < kMinimumRate) {
        return;
    }
    for (auto& line : lines_) {
        line.reset(new (std::nothrow) int32_t[sampleRate]);
    }
    // Step needs both lines, so if either allocation fails both go and playback continues without
    // the effect.
    if (lines_[0] == nullptr || lines_[1] == nullptr) {
        Release();
        return;
    }
    baseDelay_ = static_cast<int32_t>(sampleRate * 6 / 1000);
    sweepStep_ = 1;
    // Set before Reset, which clears this many entries of the still uninitialised lines and
    // derives the right channel's starting phase from it.
    lineLength_ = sampleRate;
    Reset();
}

void Flanger::Reset() {
    CountedLockGuard guard(lock_);
    writeIndex_[0] = writeIndex_[1] = 0;
    phase_[0] = 0;
    phase_[1] = lineLength_ / 2;
    for (auto& line : lines_) {
        if (line != nullptr) {
            std::fill_n(line.get(), lineLength_, 0);
        }
    }
    gainPercent_ = static_cast<int32_t>(std::pow(10.0, -0.035 * WorkingDepth() / 20.0) * 100.0);
}

void Flanger::Release() {
    CountedLockGuard guard(lock_);
    lines_[0].reset();
    lines_[1].reset();
    lineLength_ = 0;
}

void Flanger::Set(const EffectSettings& settings) {
    CountedLockGuard guard(lock_);
    enabled_ = settings.Enabled;
    depthPercent_ = settings.Param2;
    Reset();
}

void Flanger::Get(EffectSettings& settings) const {
    CountedLockGuard guard(lock_);
    settings.Enabled = enabled_;
    settings.Param2 = depthPercent_;
}

int32_t Flanger::Step(uint32_t channel, int32_t sample) {
    const int32_t length = static_cast<int32_t>(lineLength_);
    const int32_t half = length / 2;
    int32_t* line = lines_[channel].get();
    uint32_t& write = writeIndex_[channel];
    uint32_t& phase = phase_[channel];

    const int32_t sweep = static_cast<int32_t>(phase) < half ? static_cast<int32_t>(phase)
                                                             : length - static_cast<int32_t>(phase);
    // Counted in 1/256 sample. At 44100 Hz with write and phase 0 this is -264 * 256; adding 44099
    // * 256 gives index 43835, fraction 0.
    int32_t position = (static_cast<int32_t>(write) - baseDelay_) * 256 - sweepStep_ * sweep;
    if (position < 0) {
        position += (length - 1) * 256;
    }
    const int32_t index = position >> 8;
    const int32_t fraction = position & 255;
    int32_t next = index + 1;
    // The write index wraps at length - 1 and leaves the last entry unused, so interpolation must
    // skip it too.
    if (next == length - 1) {
        next = 0;
    }
    const int64_t delayed =
        (int64_t{line[index]} * (256 - fraction) + int64_t{line[next]} * fraction) * WorkingDepth() / 100;

    // The input is stored, not the result, so an echo never feeds back into later echoes.
    line[write] = sample;
    write = write + 1 >= lineLength_ - 1 ? 0 : write + 1;
    phase = phase + 1 >= lineLength_ - 1 ? 0 : phase + 1;

    // At depth 20 the gain is 92: sample 1000 over a delayed 1000 gives (256000 - 51200) * 92 /
    // 100 = 188416, shifted down to 736.
    const int64_t out = ((int64_t{sample} * 256 - delayed) * gainPercent_ / 100) >> 8;
    return static_cast<int32_t>(std::clamp<int64_t>(out, -32768, 32767));
}

void Flanger::Process(uint32_t bitsPerSample, std::span<uint8_t> samples) {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    // Off, it takes no lock: the flag alone is read (a change applies from the next buffer).
    if (enabled_.load(std::memory_order_relaxed) == 0) {
        return;
    }
    CountedLockGuard guard(lock_);
    // Checked again under the lock, since Set or Release may have run after the first look.
    if (enabled_ == 0 || depthPercent_ == 0 || lineLength_ == 0) {
        return;
    }
    if (bitsPerSample == 16) {
        for (uint32_t at = 0; at + 3 < bytes; at += 4) {
            int16_t frame[2];
            std::memcpy(frame, data + at, 4);
            frame[0] = static_cast<int16_t>(Step(0, frame[0]));
            frame[1] = static_cast<int16_t>(Step(1, frame[1]));
            std::memcpy(data + at, frame, 4);
        }
        return;
    }
    for (uint32_t at = 0; at + 1 < bytes; at += 2) {
        for (uint32_t channel = 0; channel < 2; ++channel) {
            // Centred and widened to the 16-bit range, so Step's clamp also keeps the result
            // within 0..255 after the shift back.
            const int32_t out = Step(channel, (data[at + channel] - 128) * 256);
            data[at + channel] = static_cast<uint8_t>((out >> 8) + 128);
        }
    }
}

} // namespace zeplo
