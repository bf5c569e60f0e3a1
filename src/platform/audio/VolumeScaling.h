#pragma once
#include <cstdint>
#include <cstring>
#include <span>

namespace zeplo {

constexpr uint32_t kUnityVolume = 0xFFFF;

// Scales PCM in place by a 16-bit linear level (0xFFFF = unity, 0 = silence) on every channel alike.
inline void ScaleByVolume(std::span<uint8_t> samples, uint16_t bitsPerSample, uint32_t level) {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    if (level >= kUnityVolume) {
        return;
    }
    const int32_t scale = static_cast<int32_t>(level);
    if (bitsPerSample == 8) {
        for (uint32_t i = 0; i < bytes; ++i) {
            data[i] = static_cast<uint8_t>((data[i] - 128) * scale / 0xFFFF + 128);
        }
        return;
    }
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        int16_t sample;
        std::memcpy(&sample, data + i, 2);
        sample = static_cast<int16_t>(sample * scale / 0xFFFF);
        std::memcpy(data + i, &sample, 2);
    }
}

} // namespace zeplo
