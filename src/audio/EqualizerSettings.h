#pragma once
#include <cstdint>

namespace zeplo {

// Twelve 32-bit values in this order; plug-ins receive the record as it is. Preamp and bands run
// 0..62 with 31 = 0 dB: smaller values boost, larger values cut.
struct EqualizerSettings {
    int32_t Enabled = 0;
    int32_t Preamp = 31;
    int32_t Bands[10] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
};
static_assert(sizeof(EqualizerSettings) == 48);

enum class EffectKind : int32_t {
    RepeatingEcho = 0,
    SingleEcho = 1,
    StereoWidening = 2,
    Flanger = 3,
};

struct EffectSettings {
    int32_t Enabled = 0;
    int32_t Param1 = 0;
    int32_t Param2 = 0;
};
static_assert(sizeof(EffectSettings) == 12);

} // namespace zeplo
