#pragma once
#include <cstdint>
#include <memory>

namespace zeplo {

// The list and now-playing screens with their status line and layout: what the window procedure
// asks of them. Runs on the interface thread only.
class Screens {
public:
    virtual ~Screens() = default;
    virtual void LayoutScreen() = 0;  // every position, at start and after a rotation
    virtual void ComposeScreen() = 0; // the current screen into the back buffer, not presented
    virtual void RenderFrame() = 0;   // one frame: advance what moves, draw and present
    virtual void RequestRedraw() = 0; // mark the screen for the next frame
    virtual void UpdateClock() = 0;   // the status line's clock text
    // The list keys: the lists decide from their offsets whether the key scrolls.
    virtual void ScrollFileListByKey(int32_t delta) = 0;
    virtual void ScrollTrackListByKey(int32_t delta) = 0;
    virtual void EndKeyScrolling() = 0; // a key-up ends a scroll the list keys started
};

std::unique_ptr<Screens> CreateScreens();

} // namespace zeplo
