#pragma once
#include <cstdint>

namespace zeplo {

// The screens' fades and the version line's slide, moved on by the time since the last frame at
// the pace of one step per kMotionStepMs: the toolbar and the version line while a list screen
// shows, the status line on every screen, the info overlay in the cover view. Interface thread only.

// True when anything that is drawn changed.
bool AdvanceFades(uint32_t elapsedMs);
// Whether a fade or the slide still runs.
bool FadesRunning();
// How long from now nothing they draw changes: 0 while a fade runs (it changes every frame); the
// time the slow version line takes to its next pixel otherwise.
uint32_t FadesQuietMs();

} // namespace zeplo
