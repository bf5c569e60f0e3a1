#pragma once
#include <cstdint>

namespace zeplo {

// The frame timer. A frame is composed only when something on screen has changed; while anything
// moves by itself (a fling, a fade, rows the worker is still drawing) the timer runs at the display's
// refresh and each frame advances the motion by the time since the one before. When nothing moves
// the timer stops, so a still screen costs nothing. Interface thread only.

// Something on screen changed: the next refresh shows it.
void RequestFrame();
// The frame timer expired.
void RunFrame();
// While the display is dark or the window hidden nothing is composed and the timer stays off; the
// first frame after Resume (asked for by whoever lights the screen again) shows whatever changed
// meanwhile.
void PauseFrames();
void ResumeFrames();
bool FramesPaused();

// What the frames have cost so far, as the player's own figures: frames composed and presented by
// the timer, and the time spent on them (composing and presenting).
struct FrameFigures {
    uint64_t Frames = 0;
    uint64_t Microseconds = 0;
};
const FrameFigures& FrameCounters();

} // namespace zeplo
