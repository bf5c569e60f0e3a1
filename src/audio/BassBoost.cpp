/*
 * Raises the low frequencies of PCM buffers in place with a second-order recursive filter, then
 * scales the result down by a gain tied to the level. Design turns level and format into
 * fixed-point coefficients, and Process runs them over the samples while keeping a short history
 * per channel. Format, coefficients and history change only under the lock, and SetLevel calls
 * Design while holding it, so the lock must let its owner take it again.
 */
#include "audio/BassBoost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zeplo {

void BassBoost::Design(uint32_t channels, uint32_t sampleRate) {
    CountedLockGuard guard(lock_);
    channels_ = channels;
    sampleRate_ = sampleRate;
    // The format is already stored by now, so a later SetLevel can design the filter in the middle
    // of a playback.
    if (level_ == 0 || channels == 0 || sampleRate == 0) {
        return;
    }
    const double w0 = 2.0 * std::numbers::pi * 145.0 / sampleRate;
    const double a = std::pow(10.0, 0.35 * level_.load() / 40.0);
    // The value under the root stays positive for levels 0..20 but turns negative from level 29,
    // so raising kMaxLevel that far would yield NaN coefficients.
    const double beta = std::sqrt((a * a + 1.0) / 7.0 - (a - 1.0) * (a - 1.0));
    const double cosw = std::cos(w0);
    const double sinw = std::sin(w0);
    const double b0 = a * ((a + 1) - (a - 1) * cosw + beta * sinw);
    const double b1 = 2 * a * ((a - 1) - (a + 1) * cosw);
    const double b2 = a * ((a + 1) - (a - 1) * cosw - beta * sinw);
    const double a0 = (a + 1) + (a - 1) * cosw + beta * sinw;
    const double a1 = -2 * ((a - 1) + (a + 1) * cosw);
    const double a2 = (a + 1) + (a - 1) * cosw - beta * sinw;
    // Dividing by a0 makes the factor of the current output 1, which is why only five coefficients
    // are kept.
    const double scale = 16777216.0 / a0;
    coefficients_[0] = static_cast<int64_t>(b0 * scale);
    coefficients_[1] = static_cast<int64_t>(b1 * scale);
    coefficients_[2] = static_cast<int64_t>(b2 * scale);
    coefficients_[3] = static_cast<int64_t>(a1 * scale);
    coefficients_[4] = static_cast<int64_t>(a2 * scale);
    // The old history belongs to the previous coefficients or format and would disturb the new
    // filter's feedback.
    std::memset(state_, 0, sizeof state_);
    // Level 10 gives 10^-0.2, stored as 63 percent; level 20 gives 10^-0.4, stored as 39.
    gainPercent_ = static_cast<int32_t>(std::pow(10.0, -0.4 * level_.load() / 20.0) * 100.0);
}

// With the format at zero, Process leaves buffers alone and SetLevel merely stores the level.
void BassBoost::ClearFormat() {
    CountedLockGuard guard(lock_);
    channels_ = 0;
    sampleRate_ = 0;
}

void BassBoost::ResetState() {
    CountedLockGuard guard(lock_);
    std::memset(state_, 0, sizeof state_);
}

void BassBoost::SetLevel(int32_t level) {
    CountedLockGuard guard(lock_);
    // Stored before Design, which reads it.
    level_ = std::clamp(level, 0, kMaxLevel);
    Design(channels_, sampleRate_);
}

int32_t BassBoost::Level() const {
    CountedLockGuard guard(lock_);
    return level_;
}

int32_t BassBoost::Filter(ChannelState& state, int32_t x) const {
    const int64_t* c = coefficients_;
    // The products need 64 bits: samples arrive with 8 extra fraction bits and coefficients carry
    // 24. The shift removes the 24 and leaves the 8 in the history, which keeps rounding errors in
    // the feedback small.
    const int64_t sum = c[0] * x + c[1] * state.x1 + c[2] * state.x2 - c[3] * state.y1 - c[4] * state.y2;
    const int32_t y = static_cast<int32_t>(sum >> 24);
    // The older value moves first; the other order would lose it.
    state.x2 = state.x1;
    state.x1 = x;
    state.y2 = state.y1;
    state.y1 = y;
    return y;
}

void BassBoost::Process(uint32_t bitsPerSample, std::span<uint8_t> samples) {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    // Off, it takes no lock: the flag alone is read (a change applies from the next buffer).
    if (level_.load(std::memory_order_relaxed) == 0) {
        return;
    }
    CountedLockGuard guard(lock_);
    // Checked again under the lock, since the format may be cleared meanwhile and channels_ is a
    // divisor below.
    if (level_ == 0 || channels_ == 0 || sampleRate_ == 0) {
        return;
    }
    // There is history for two channels; further ones pass through unchanged.
    const uint32_t filtered = std::min<uint32_t>(channels_, 2);
    if (bitsPerSample == 16) {
        const uint32_t frames = bytes / 2 / channels_;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            for (uint32_t channel = 0; channel < filtered; ++channel) {
                uint8_t* at = data + (size_t{frame} * channels_ + channel) * 2;
                int16_t sample;
                std::memcpy(&sample, at, 2);
                const int32_t y = Filter(state_[channel], sample * 256);
                // At level 20 a steady 10000 leaves the filter at about 22387 and becomes 8730
                // after the 39 percent gain.
                sample = static_cast<int16_t>(std::clamp((y >> 8) * gainPercent_ / 100, -32768, 32767));
                std::memcpy(at, &sample, 2);
            }
        }
        return;
    }
    const uint32_t frames = bytes / channels_;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (uint32_t channel = 0; channel < filtered; ++channel) {
            uint8_t& at = data[size_t{frame} * channels_ + channel];
            // Unsigned bytes are centred on 128 and brought to the same scale as 16-bit samples
            // times 256, so both formats share Filter.
            const int32_t y = Filter(state_[channel], (at - 128) * 65536);
            at = static_cast<uint8_t>(std::clamp((((y >> 8) * gainPercent_ / 100) >> 8) + 128, 0, 255));
        }
    }
}

} // namespace zeplo
