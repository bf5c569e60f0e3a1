#pragma once
#include "ui/TouchActions.h"
#include "ui/TouchInput.h"

namespace zeplo {

// The gestures of the one finger on every screen: drags, flings and bounces of the lists, swipes
// between albums, the volume knob, and taps on rows and buttons, each held control shown darkened
// until the release. A tap is a release within 9 units of its press after more than 60 ms.
class TouchGestures final : public TouchInput {
public:
    explicit TouchGestures(TouchActions& actions) : actions_(actions) {}

    void OnPress(int32_t x, int32_t y) override;
    void OnMove(int32_t x, int32_t y) override;
    void OnRelease(int32_t x, int32_t y) override;

private:
    void PressList(int32_t x, int32_t y);
    void PressToolbar(int32_t x, int32_t y);
    void PressNowPlayingMiddle(int32_t x, int32_t y);
    void StartDrag(int32_t x, int32_t y);
    void DragVolumeKnob(int32_t x);
    // False when a swipe changed the album, which ends the move.
    bool FollowSwipe();
    void FollowHeldRow(int32_t x, int32_t y);
    void HandleTap(int32_t x, int32_t y);
    void TapQuitQuestion(int32_t x, int32_t y);
    void TapNowPlayingMiddle(int32_t x, int32_t y);
    void TapNowPlayingTop(int32_t x, int32_t y);
    void TapToolbar(int32_t x, int32_t y);
    void TapList(int32_t x, int32_t y);
    bool IsTap(int32_t x, int32_t y);

    TouchActions& actions_;
};

} // namespace zeplo
