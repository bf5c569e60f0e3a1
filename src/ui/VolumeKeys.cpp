#include "ui/VolumeKeys.h"

#include "engine/EngineApi.h"
#include "shell/AppState.h"
#include "shell/Settings.h"

#include <algorithm>

namespace zeplo {
namespace {

// The engine reads its volume from the open output and answers 0 while none is open, so before
// the first track (and between tracks) the stored volume is the one that holds.
uint32_t CurrentVolume() {
    uint32_t outputBytes = 0;
    uint32_t queued = 0;
    uint32_t streamBytes = 0;
    uint32_t streamFilled = 0;
    PlayerEngineGetBufferStatus(Player, &outputBytes, &queued, &streamBytes, &streamFilled);
    return outputBytes != 0 ? PlayerEngineGetVolume(Player) : Settings.MusicVolume;
}

} // namespace

uint32_t SteppedVolume(uint32_t current, int32_t delta) {
    const int32_t stepped = static_cast<int32_t>(current & 0xFF) + delta;
    return static_cast<uint32_t>(std::clamp(stepped, 0, 255));
}

void StepMusicVolume(int32_t delta) {
    SetMusicVolume(SteppedVolume(CurrentVolume(), delta));
}

void SetMusicVolume(uint32_t volume) {
    Settings.MusicVolume = volume;
    PlayerEngineSetVolume(Player, volume);
    SaveSetting(u"MusicVolume", volume);
}

} // namespace zeplo
