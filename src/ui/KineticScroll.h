#pragma once
#include <cstdint>

namespace zeplo {

// The lists' motion under the finger and after it. The album or file list and the now-playing track
// list move by -delta (a positive delta moves the content up); a motion that runs past an end turns
// back and comes to rest exactly at that end. Interface thread only.
void ScrollList(int32_t delta);
void ScrollTrackList(int32_t delta);

// A fling or bounce goes in steps of this length: each step's distance is worked out as it begins
// and shown over that time, one frame per display refresh, so the motion has the same path at any
// frame rate.
inline constexpr uint32_t kMotionStepMs = 45;

// Advances the fling, the bounce or the settling of the list shown by elapsedMs.
void KineticStep(uint32_t elapsedMs = kMotionStepMs);
// Whether the list shown is still moving by itself.
bool ListInMotion();
// How fast it moves, in layout units per second; 0 at rest.
double ListSpeed();

// Brings every fling and swipe to rest (the play queue calls it after each move between tracks).
void HaltListMotion();

// The finger has been lifted from the list of the screen shown: a list beyond one of its ends is set
// to bounce back; otherwise the fling goes on only when the finger was fast and still moving. A list
// that comes to rest settles at whole rows, and never with its last row above the bottom bar.
void ReleaseListMotion();

// The speed, in layout units per second, below which a lifted finger leaves no momentum, and the
// pause before lifting after which it leaves none either.
inline constexpr double kFlingMinimumSpeed = 60.0;
inline constexpr uint32_t kFlingLongestPauseMs = 150;

} // namespace zeplo
