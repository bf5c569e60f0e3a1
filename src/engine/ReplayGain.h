#pragma once
#include <cstdint>

#include "core/EngineTypes.h"
#include "formats/ReplayGainTags.h"

namespace zeplo {

// The gain the tags ask for in the mode, scaled by 65536 (kUnityFineGain), held so that the track's
// peak does not pass full scale: a gain that would clip is lowered to the one that brings the peak
// to full scale, and a track whose peak is not tagged is not made louder at all. Unity when off or
// when neither gain is tagged.
int32_t ReplayGainFactor(const ReplayGainTags& tags, ReplayGainMode mode);

} // namespace zeplo
