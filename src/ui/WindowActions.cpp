#include "ui/WindowActions.h"

#include "app/AppState.h"
#include "ui/TimerIds.h"

namespace zeplo {

void KillAllTimers() {
    if (MainWindow == nullptr) {
        return;
    }
    for (const uint32_t id : {kTimerFrame, kTimerClock, kTimerDisplayOffBattery, kTimerDisplayOffExternal}) {
        MainWindow->Queue.KillTimer(id);
    }
}

// Each of the following is connected by the part of the program that owns the action.
void StartPowerNotifications() {}        // the power manager starts its notification thread
void UpdateClock() {}                    // the status line formats the time
void ComposeScreen() {}                  // the list and now-playing screens draw themselves
void RequestRedraw() {}                  // the screens' redraw flag
void SetAllTimers() {}                   // the power manager starts its timers with the frame timer
void RenderFrame() {}                    // RenderScreen, then the fling's KineticStep
void ProgressTick() {}                   // the play queue's progress tick
void ResetSystemIdleTimer() {}           // keep-awake through the screen-saver inhibit
void CheckDisplayOffOnBattery() {}       // the power manager's display-off check
void CheckDisplayOffOnExternalPower() {} // the same on external power
void RestartTelephony() {}               // telephony shut down and started again
void RestartDisplayOffTimers() {}        // the power manager re-arms timers 1036 and 1037
void TogglePause() {}                    // the play queue
void NextTrack() {}                      // the play queue
void NextInOrder() {}                    // the play queue
void PreviousTrack() {}                  // the play queue
void ScrollFileListByKey(int32_t) {}     // the file list's key scrolling
void ScrollTrackListByKey(int32_t) {}    // the track list's key scrolling
void EndKeyScrolling() {}                // clears Dragging and KeyScrolling
bool DisplayIsOn() {
    return true;
} // the power manager knows when the panel is off
void SwitchDisplayOff() {}              // the power manager switches the panel off
void OnPress(int32_t, int32_t) {}       // touch input
void OnMove(int32_t, int32_t) {}        // touch input
void OnRelease(int32_t, int32_t) {}     // touch input
void UpdateSignalStrength(uint8_t) {}   // the phone status
void UpdateBattery(uint8_t, uint8_t) {} // the battery reading
void UpdateOperatorName() {}            // the phone status
void ReadProfileMode() {}               // the phone status
void SetStatusIcon(int32_t, uint8_t) {} // the phone status icons
void LayoutScreen() {}                  // the screen layout

} // namespace zeplo
