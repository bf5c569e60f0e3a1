#pragma once
#include <cstdint>

namespace zeplo {

// The procedure of the program's window, run by the message loop on the interface thread for every
// message of MainWindow's queue. Returns 0 for what it handles and the default result (0) otherwise.
int64_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam);

// The window procedure's own state, for the start-up and for tests.
struct WindowProcState {
    bool FirstShow = true;      // cleared by the first display; later focus returns fade in again
    bool DisplayKeyOff = false; // the application key switched the display off
    bool Hidden = false;        // the display is suspended until the window is shown again
    bool Dark = false;          // the power manager has switched the display off
};
extern WindowProcState WindowState;

} // namespace zeplo
