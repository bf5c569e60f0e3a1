#include "device/StatusValues.h"
#include "library/StatusClock.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <algorithm>

namespace zeplo {
namespace {

// The strip's darkening once faded in: nearly black, so no row scrolling under it can be read.
constexpr uint8_t kStatusStripWeight = 30;
constexpr uint8_t kIconOpacity = 28;
constexpr int32_t kClockGap = 4; // layout units kept free on either side of the clock

void DrawIcon(int32_t icon, int32_t layoutX) {
    const IconColumns& c = kStatusIconColumns[icon];
    DrawDoubled(Skin.StatusIcons, layoutX, 0, c.Width, Skin.StatusIcons.Height, c.First, 0,
                BlitMode::BlendColorKey, kIconOpacity);
    NoteControl("status-icon", layoutX, 0, c.Width, Skin.StatusIcons.Height);
}

void DrawSignalBars(int32_t s) {
    const int32_t bars = std::min<int32_t>(StatusValues.SignalBars, 5);
    for (int32_t i = 0; i < bars; ++i) {
        // Each bar a little taller than the one before, all standing on one line.
        const int32_t x1 = 4 * i * s;
        const int32_t x2 = s == 2 ? x1 + 5 : x1 + 3;
        FillWith(GreyBrush, x1, (10 - 2 * i) * s, x2, 13 * s, kIconOpacity);
        NoteBox("signal-bar", x1, (10 - 2 * i) * s, x2 - x1, (3 + 2 * i) * s, BoxKind::Control);
    }
}

void DrawBatteryFill(int32_t s) {
    const int32_t percent = StatusValues.BatteryPercent;
    if (percent > 100) {
        return;
    }
    const int32_t x = ScreenLayout.BatteryFillX;
    FillWith(StatusValues.BatteryBrush, x * s, 5 * s, (x + (percent * 7 + 14) / 50) * s, 11 * s,
             OpaqueWeight);
}

} // namespace

void DrawStatusLine() {
    const int32_t s = ScreenMetrics.Scale;
    const auto darkening =
        static_cast<uint8_t>(UiState.StatusLineOpacity * kStatusStripWeight / StatusLineFullOpacity);
    FillWith(BlackBrush, 0, 0, ScreenMetrics.LayoutWidth * s, 16 * s, darkening);
    NoteBox("status-line", 0, 0, ScreenMetrics.LayoutWidth * s, 16 * s, BoxKind::Bar);
    // Without a reading (no battery, or none reported yet) an empty outline would read as a flat
    // battery, so none is drawn.
    if (StatusValues.BatteryPercent <= 100) {
        DrawIcon(0, ScreenLayout.BatteryIconX);
    }
    const int32_t clockX = s == 2 ? (2 * ScreenMetrics.LayoutWidth - ClockImage.Width) / 2
                                  : ScreenLayout.HalfWidth - ClockImage.Width / 2;
    // The operator's name ends before the clock: fitted again when the room the clock leaves changes.
    const int32_t operatorX = StatusValues.OperatorTextX * s;
    const int32_t room = clockX - kClockGap * s - operatorX;
    if (room != StatusValues.OperatorRoom && room > 0) {
        RenderOperatorImage(room);
    }
    DrawText(StatusValues.OperatorImage, operatorX, s, OpaqueWeight, "operator");
    if (StatusValues.OperatorTextX != 1) {
        DrawSignalBars(s);
    }
    DrawText(ClockImage, clockX, s, OpaqueWeight, "clock");
    DrawBatteryFill(s);
    // From the battery leftwards, in slot order, as many as keep clear of the clock.
    int32_t x = ScreenLayout.BatteryFillX;
    const int32_t clockRight = (clockX + ClockImage.Width) / s + kClockGap;
    for (const uint8_t icon : StatusValues.StatusIcons) {
        if (icon != 0 && icon < kStatusIconCount) {
            if (x - kStatusIconColumns[icon].Width - 2 < clockRight) {
                break;
            }
            x -= kStatusIconColumns[icon].Width + 2;
            DrawIcon(icon, x);
        }
    }
}

} // namespace zeplo
