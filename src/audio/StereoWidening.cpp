/*
 * Widens stereo by scaling the left-right difference and then lowering the level. Set computes the
 * gain once from the clamped width, and Process loads both into locals, so they stay constant
 * through a buffer even if Set runs meanwhile.
 */
#include "audio/StereoWidening.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zeplo {
namespace {

int32_t GainForWidth(int32_t width) {
    // Truncated to whole percent: width 0 gives 100, 20 gives 92 and 100 gives 66.
    return static_cast<int32_t>(std::pow(10.0, -0.035 * width / 20.0) * 100.0);
}

} // namespace

StereoWidening::StereoWidening() {
    gainPercent_ = GainForWidth(widthPercent_);
}

void StereoWidening::Set(const EffectSettings& settings) {
    const int32_t width = settings.Param2 < 1 ? 0 : (settings.Param2 > 99 ? 100 : settings.Param2);
    enabled_ = settings.Enabled;
    widthPercent_ = width;
    gainPercent_ = GainForWidth(width);
}

void StereoWidening::Get(EffectSettings& settings) const {
    settings.Enabled = enabled_;
    // Set drops Param1, so it reads back as 0; a width given as 150 reads back as 100.
    settings.Param1 = 0;
    settings.Param2 = widthPercent_;
}

void StereoWidening::Process(uint32_t bitsPerSample, std::span<uint8_t> samples) const {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    const int32_t width = widthPercent_.load(std::memory_order_relaxed);
    const int32_t gain = gainPercent_.load(std::memory_order_relaxed);
    if (enabled_.load(std::memory_order_relaxed) == 0 || width == 0) {
        return;
    }
    if (bitsPerSample == 16) {
        for (uint32_t at = 0; at + 3 < bytes; at += 4) {
            int16_t frame[2];
            std::memcpy(frame, data + at, 4);
            const int32_t left = frame[0];
            const int32_t right = frame[1];
            // With width 20, left 1000 and right 500 become 1100 and 400, then 1012 and 368 after
            // the gain of 92. Equal channels have no difference and only get quieter.
            const int32_t wideLeft = (left + (left - right) * width / 100) * gain / 100;
            const int32_t wideRight = (right + (right - left) * width / 100) * gain / 100;
            frame[0] = static_cast<int16_t>(std::clamp(wideLeft, -32768, 32767));
            frame[1] = static_cast<int16_t>(std::clamp(wideRight, -32768, 32767));
            std::memcpy(data + at, frame, 4);
        }
        return;
    }
    for (uint32_t at = 0; at + 1 < bytes; at += 2) {
        const int32_t left = (data[at] - 128) * 256;
        const int32_t right = (data[at + 1] - 128) * 256;
        const int32_t wideLeft = left + (left - right) * width / 100;
        const int32_t wideRight = right + (right - left) * width / 100;
        // The shift returns to 8-bit steps before the gain: bytes 138 and 128 widen to 12 and -2,
        // and end as 139 and 127.
        data[at] = static_cast<uint8_t>(std::clamp((wideLeft >> 8) * gain / 100 + 128, 0, 255));
        data[at + 1] = static_cast<uint8_t>(std::clamp((wideRight >> 8) * gain / 100 + 128, 0, 255));
    }
}

} // namespace zeplo
