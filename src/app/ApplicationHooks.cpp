/*
 * Builds the callbacks through which the device layer reaches the play queue, window and power
 * part.
 */
#include "app/ApplicationHooks.h"
#include "core/EngineTypes.h"
#include "device/PowerManager.h"
#include "engine/EngineApi.h"
#include "library/PlayQueue.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppState.h"
#include "ui/WindowProc.h"

namespace zeplo {

// The lambdas capture nothing and look the globals up at each call, so the hooks can be made
// before Parts is filled.
DeviceHooks ApplicationDeviceHooks() {
    DeviceHooks hooks;
    hooks.PlayerIsPlaying = [] { return Parts.Queue != nullptr && Parts.Queue->IsPlaying(); };
    hooks.WindowInForeground = [] { return !WindowState.Hidden; };
    hooks.PauseForCall = [] { return Parts.Queue != nullptr && Parts.Queue->PauseForCall(); };
    hooks.SendToBackground = [] {
        if (MainWindow != nullptr) {
            MainWindow->Window.Minimise();
            // Queued rather than handled here, so the message loop deals with it later.
            MainWindow->Queue.Post(WM_KILLFOCUS);
        }
    };
    hooks.WakeDisplay = [] {
        if (Parts.Power != nullptr) {
            Parts.Power->RestartDisplayOffTimers();
        }
    };
    return hooks;
}

} // namespace zeplo
