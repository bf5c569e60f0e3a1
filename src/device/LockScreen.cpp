/*
 * Asks the window, then the display setting, for the rotation, and separately posts messages to
 * another window by name.
 */
#include "device/LockScreen.h"

#include "gfx/DisplayOrientation.h"
#include "platform/ipc/MessageSocket.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"

namespace zeplo {

uint8_t ReadRotation() {
    // Without a main window, -1 leads to the same fallback as a negative code from the window.
    int32_t code = MainWindow != nullptr ? MainWindow->Window.DisplayOrientation() : -1;
    if (code < 0) {
        code = GetDisplayOrientation();
    }
    if (Settings.DebugOn != 0) {
        Log(u"Angle=%d", code);
    }
    return static_cast<uint8_t>(code);
}

void NotifyMorvane(uint32_t message, uint64_t wParam) {
    PostToWindow("Morvane", PostedMessage{message, wParam, 0});
}

} // namespace zeplo
