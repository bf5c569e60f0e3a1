#pragma once
#include <cstdint>

namespace zeplo {

// What the window procedure sets off in the rest of the program. Most of these belong to the
// library, the screens, touch input and the device layer, which connect their work here as they are
// built; until then they do nothing.

void StartPowerNotifications(); // the power notification thread
void UpdateClock();             // the status line's clock text
void ComposeScreen();           // draw the current screen into the back buffer without presenting
void RequestRedraw();           // mark the screen for the next frame
void SetAllTimers();            // start the frame, clock, keep-awake and display-off timers
void KillAllTimers();           // stop the frame, clock and display-off timers
void RenderFrame();             // the frame timer: draw and present, then advance the fling
void ProgressTick();            // position, stall count and the time texts
void ResetSystemIdleTimer();
void CheckDisplayOffOnBattery();
void CheckDisplayOffOnExternalPower();
void RestartTelephony();
void RestartDisplayOffTimers(); // any key or touch keeps the display on

void TogglePause();
void NextTrack();   // the next entry of the play list (shuffle aware)
void NextInOrder(); // the next entry in list order
void PreviousTrack();

void ScrollFileListByKey(int32_t delta);
void ScrollTrackListByKey(int32_t delta);
void EndKeyScrolling(); // a key-up ends a scroll the list keys started

bool DisplayIsOn();
void SwitchDisplayOff();

void OnPress(int32_t x, int32_t y);
void OnMove(int32_t x, int32_t y);
void OnRelease(int32_t x, int32_t y);

void UpdateSignalStrength(uint8_t level);
void UpdateBattery(uint8_t state, uint8_t level);
void UpdateOperatorName();
void ReadProfileMode();
void SetStatusIcon(int32_t slot, uint8_t icon);
void LayoutScreen();

} // namespace zeplo
