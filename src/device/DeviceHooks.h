#pragma once
#include <functional>

namespace zeplo {

// What the device layer asks of the rest of the program: the player's state, the window's, and the
// things a call does to them. The running program's come from the entry (app/ApplicationHooks.h);
// tests give their own.
struct DeviceHooks {
    // A track plays unpaused, or a stream connects or plays.
    std::function<bool()> PlayerIsPlaying;
    std::function<bool()> WindowInForeground;
    // A call begins: whatever plays is paused (a stream stopped) by the play queue, which remembers it
    // for the resume after the call. False when nothing played.
    std::function<bool()> PauseForCall;
    // An incoming call takes the screen: minimise the window and let it lose the focus.
    std::function<void()> SendToBackground;
    // A call wakes the device: a display this program switched off comes on again.
    std::function<void()> WakeDisplay;
};

} // namespace zeplo
