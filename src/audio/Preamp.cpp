/*
 * Turns preamp settings into integer gains and applies gains to PCM in place. ApplyPreamp leaves
 * the scaling to the output, so its samples must be in the format that output has open, while
 * ApplyFineGain is told the sample size.
 */
#include "audio/Preamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/WaveOutput.h"

namespace zeplo {

int32_t PreampGain(int32_t preamp) {
    // Settings far outside 0..62 must not overflow the conversion.
    const double gain = std::pow(10.0, (31.0 - preamp) / 31.0) * 256.0;
    return gain >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(gain);
}

void ApplyPreamp(const WaveOutput& output, int32_t equalizerEnabled, int32_t preampGain,
                 std::span<uint8_t> samples) {
    if (equalizerEnabled != 0) {
        output.ApplyGain(samples, preampGain);
    }
}

void ApplyFineGain(std::span<uint8_t> samples, uint32_t bitsPerSample, int32_t gain) {
    constexpr int64_t kHalf = kUnityFineGain / 2;
    // Division truncates toward zero, so the half takes the product's sign: at gain 32768, 3
    // becomes 2 and -3 becomes -2.
    auto scale = [gain](int64_t sample) {
        const int64_t product = sample * gain;
        return (product >= 0 ? product + kHalf : product - kHalf) / kUnityFineGain;
    };
    if (bitsPerSample == 16) {
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            int16_t sample = 0;
            std::memcpy(&sample, samples.data() + i, 2);
            sample = static_cast<int16_t>(std::clamp<int64_t>(scale(sample), INT16_MIN, INT16_MAX));
            std::memcpy(samples.data() + i, &sample, 2);
        }
        return;
    }
    // Unsigned bytes are scaled around their midpoint 128, otherwise a gain would shift silence.
    for (uint8_t& byte : samples) {
        byte = static_cast<uint8_t>(std::clamp<int64_t>(scale(int64_t{byte} - 128) + 128, 0, 255));
    }
}

} // namespace zeplo
