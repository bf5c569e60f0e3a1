#pragma once
#include <cstdint>

namespace zeplo {

// The lists' motion under the finger and after it. The album or file list and the now-playing track
// list move by -delta (a positive delta moves the content up); a motion that runs past an end turns
// back and comes to rest exactly at that end. Interface thread only.
void ScrollList(int32_t delta);
void ScrollTrackList(int32_t delta);

// One frame of fling or bounce for the screen shown, after each frame the frame timer draws.
void KineticStep();

// Brings every fling and swipe to rest (the play queue calls it after each move between tracks).
void HaltListMotion();

// The finger has been lifted from the list of the screen shown: a list beyond one of its ends is set
// to bounce back; otherwise the fling goes on only when the finger was fast and still moving.
void ReleaseListMotion();

// The speed, in layout units per second, below which a lifted finger leaves no momentum, and the
// pause before lifting after which it leaves none either.
inline constexpr double kFlingMinimumSpeed = 60.0;
inline constexpr uint32_t kFlingLongestPauseMs = 150;

} // namespace zeplo
