/*
 * Derives screen and layout sizes from the display mode and the frame buffer. SetScreenSize has to
 * come before ComputeMetrics, which reads the screen size as well as the frame size, and
 * PointerMappingFor then passes on the resulting scale and square flag.
 */
#include "shell/Metrics.h"

#include <algorithm>

namespace zeplo {

void SetScreenSize(ScreenMetricsRecord& screen, int32_t modeWidth, int32_t modeHeight, uint8_t orientation) {
    screen.StartRotation = orientation;
    screen.Rotation = orientation;
    // Codes 1 and 4 are the quarter turns: a 480 by 640 mode then gives a 640 by 480 screen.
    const bool sideways = orientation == 1 || orientation == 4;
    screen.ScreenWidth = sideways ? modeHeight : modeWidth;
    screen.ScreenHeight = sideways ? modeWidth : modeHeight;
}

void ComputeMetrics(ScreenMetricsRecord& screen, LayoutMetricsRecord& layout) {
    const bool doubled = screen.FrameWidth > 320;
    screen.IsVga = doubled ? 1 : 0;
    screen.Scale = doubled ? 2 : 1;
    // Starting from the defaults keeps the doubling of AlbumRowHeight below from adding up over
    // repeated calls.
    layout = LayoutMetricsRecord{};
    if (doubled) {
        layout.TrackRowHeight = 56;
        layout.AlbumRowHeight = static_cast<uint8_t>(layout.AlbumRowHeight * 2);
        layout.SmallFontHeight = 26;
        layout.LargeFontHeight = 30;
        layout.ThumbSize = 66;
        screen.LayoutWidth = screen.ScreenWidth >> 1;
        screen.LayoutHeight = screen.ScreenHeight >> 1;
    } else {
        screen.LayoutWidth = screen.ScreenWidth;
        screen.LayoutHeight = screen.ScreenHeight;
    }
    layout.CoverSize = std::min(screen.ScreenWidth, screen.ScreenHeight);
    screen.IsSquare = 0;
    // A square frame buffer gets a fixed layout, whatever the screen size says.
    if (screen.FrameWidth == 320 && screen.FrameHeight == 320) {
        screen.LayoutWidth = 320;
        screen.LayoutHeight = 320;
        screen.IsSquare = 1;
    }
}

PointerMapping PointerMappingFor(const ScreenMetricsRecord& screen) {
    return PointerMapping{screen.FrameWidth, screen.FrameHeight, screen.Rotation, screen.Scale,
                          screen.IsSquare != 0};
}

} // namespace zeplo
