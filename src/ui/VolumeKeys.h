#pragma once
#include <cstdint>

namespace zeplo {

// The volume a volume key gives: current (its low byte) plus delta, kept within 0..255.
uint32_t SteppedVolume(uint32_t current, int32_t delta);

// Stores volume (0..255) as MusicVolume, sets it on Player and saves it.
void SetMusicVolume(uint32_t volume);

// A volume key: steps Player's volume (MusicVolume while no output is open) and sets the result.
void StepMusicVolume(int32_t delta);

} // namespace zeplo
