#pragma once
#include <cstdint>

namespace zeplo {

// The window's timers; each arrives as WM_TIMER with its number in wParam.
constexpr uint32_t kTimerFrame = 1029;              // a display refresh while anything moves: the next frame
constexpr uint32_t kTimerQuit = 1030;               // 0 ms after the quit question's OK: close
constexpr uint32_t kTimerClock = 1031;              // 1000 ms: the status line's clock
constexpr uint32_t kTimerFirstShow = 1032;          // 0 ms at start, 80 ms on focus back: fade in
constexpr uint32_t kTimerProgress = 1034;           // 500 ms while playing: position and stall count
constexpr uint32_t kTimerKeepAwake = 1035;          // the keep-awake period: reset the idle timer
constexpr uint32_t kTimerDisplayOffBattery = 1036;  // OffLCD seconds
constexpr uint32_t kTimerDisplayOffExternal = 1037; // ACOffLCD seconds
constexpr uint32_t kTimerTelephonyRestart = 1038;   // 100 ms: start telephony afresh
constexpr uint32_t kTimerResumeAfterCall = 1039;    // 3000 ms after a call: resume playback

constexpr uint32_t kFrameTimerPeriodMs = 45;
constexpr uint32_t kClockTimerPeriodMs = 1000;
constexpr uint32_t kFocusBackFirstShowMs = 80;

} // namespace zeplo
