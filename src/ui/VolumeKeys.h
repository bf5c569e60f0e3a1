#pragma once
#include <cstdint>

namespace zeplo {

// The volume a volume key gives: current (its low byte) plus delta, kept within 0..255.
uint32_t SteppedVolume(uint32_t current, int32_t delta);

// A volume key: steps Player's volume (MusicVolume while no output is open), stores it as
// MusicVolume, sets it on Player and saves it.
void StepMusicVolume(int32_t delta);

} // namespace zeplo
