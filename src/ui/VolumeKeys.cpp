#include "ui/VolumeKeys.h"

#include "app/AppState.h"
#include "app/Settings.h"
#include "engine/EngineApi.h"

#include <algorithm>

namespace zeplo {
uint32_t SteppedVolume(uint32_t current, int32_t delta) {
    const int32_t stepped = static_cast<int32_t>(current & 0xFF) + delta;
    return static_cast<uint32_t>(std::clamp(stepped, 0, 255));
}

void StepMusicVolume(int32_t delta) {
    const uint32_t volume =
        SteppedVolume(Player != nullptr ? PlayerEngineGetVolume(Player) : Settings.MusicVolume, delta);
    Settings.MusicVolume = volume;
    PlayerEngineSetVolume(Player, volume);
    SaveSetting(u"MusicVolume", volume);
}

} // namespace zeplo
