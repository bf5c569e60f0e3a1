#pragma once
#include <functional>

namespace zeplo {

// What the device layer asks of the rest of the program: the player's state, the window's, and the
// two things a call does to them. The running program's come from the entry (app/ApplicationHooks.h);
// tests give their own.
struct DeviceHooks {
    std::function<bool()> PlayerIsPlaying;
    std::function<bool()> WindowInForeground;
    std::function<void()> TogglePause;
    // An incoming call takes the screen: minimise the window and let it lose the focus.
    std::function<void()> SendToBackground;
    // A call wakes the device: a display this program switched off comes on again.
    std::function<void()> WakeDisplay;
};

} // namespace zeplo
