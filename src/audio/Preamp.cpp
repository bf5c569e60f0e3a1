#include "audio/Preamp.h"

#include <cmath>
#include <cstdint>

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

} // namespace zeplo
