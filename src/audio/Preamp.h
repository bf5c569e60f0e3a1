#pragma once
#include <cstdint>
#include <span>

namespace zeplo {

class WaveOutput;

// The equalizer's preamp (0..62, 31 = 0 dB) as a gain scaled by 256: 0 gives 2560, 31 gives 256
// (no change), 62 gives 25.
int32_t PreampGain(int32_t preamp);

// The preamp for PCM that did not pass through the MP3 decoder's equalizer: when the equalizer is
// on, the output's gain stage in the output's format.
void ApplyPreamp(const WaveOutput& output, int32_t equalizerEnabled, int32_t preampGain,
                 std::span<uint8_t> samples);

// A gain scaled by 65536 on PCM of 8 (unsigned) or 16 (signed) bits: rounded to the nearest step and
// held to the sample range. Finer than the preamp's steps of 1/256, for gains of tenths of a decibel.
inline constexpr int32_t kUnityFineGain = 65536;
void ApplyFineGain(std::span<uint8_t> samples, uint32_t bitsPerSample, int32_t gain);

} // namespace zeplo
