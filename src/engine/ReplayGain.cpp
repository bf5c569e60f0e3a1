#include "engine/ReplayGain.h"

#include <algorithm>
#include <cmath>

#include "audio/Preamp.h"

namespace zeplo {

int32_t ReplayGainFactor(const ReplayGainTags& tags, ReplayGainMode mode) {
    if (mode == ReplayGainMode::Off) {
        return kUnityFineGain;
    }
    // The mode's gain, else the other one.
    const bool album =
        mode == ReplayGainMode::Album ? tags.AlbumGainDb.has_value() : !tags.TrackGainDb.has_value();
    const std::optional<double>& gain = album ? tags.AlbumGainDb : tags.TrackGainDb;
    if (!gain) {
        return kUnityFineGain;
    }
    // Whichever gain is applied, this track clips past the reciprocal of its own peak; the album's
    // peak is at least as high, so it stands in for a missing one.
    const double peak = tags.TrackPeak.value_or(tags.AlbumPeak.value_or(1.0));
    const double factor = std::min(std::pow(10.0, *gain / 20.0), 1.0 / peak);
    return static_cast<int32_t>(std::clamp(std::lround(factor * kUnityFineGain), 1L, 16L * kUnityFineGain));
}

} // namespace zeplo
