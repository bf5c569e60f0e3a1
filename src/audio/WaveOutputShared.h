#pragma once
// What the wave output's files share: the owner of a header and the silence of a format.
#include <cstdint>

#include "audio/WaveOutput.h"

namespace zeplo {

// The header's user word carries its output, the way the device interface hands it back.
inline WaveOutput* OwnerOf(const WaveHeader* header) {
    return reinterpret_cast<WaveOutput*>(header->User); // NOLINT(performance-no-int-to-ptr)
}

// 8-bit samples are unsigned, so their silence is 0x80, not 0.
inline uint8_t SilenceByte(uint32_t bitsPerSample) {
    return bitsPerSample == 8 ? 0x80 : 0;
}

} // namespace zeplo
