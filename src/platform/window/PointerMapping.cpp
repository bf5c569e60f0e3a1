#include "platform/window/PointerMapping.h"

#include "platform/display/FrameLayout.h"

#include <algorithm>
#include <cmath>

namespace zeplo {
namespace {

constexpr int32_t kTurned90 = 1;
constexpr int32_t kTurned270 = 4;

int32_t PixelAt(float fraction, int32_t size) {
    const auto pixel = static_cast<int32_t>(std::floor(fraction * static_cast<float>(size)));
    return std::clamp(pixel, 0, std::max(size - 1, 0));
}

} // namespace

void MapPointer(const PointerMapping& mapping, int32_t windowWidth, int32_t windowHeight, float fx, float fy,
                int32_t& x, int32_t& y) {
    const int32_t width = mapping.BufferWidth > 0 ? mapping.BufferWidth : windowWidth;
    const int32_t height = mapping.BufferHeight > 0 ? mapping.BufferHeight : windowHeight;
    if (mapping.KeepsAspect) {
        // From a fraction of the window to one of the frame between its bars; a point on a bar
        // is held to the frame's edge.
        const FramePlace place = FitFrame(width, height, windowWidth, windowHeight);
        if (place.Width > 0 && place.Height > 0) {
            fx = (fx * static_cast<float>(windowWidth) - static_cast<float>(place.X)) /
                 static_cast<float>(place.Width);
            fy = (fy * static_cast<float>(windowHeight) - static_cast<float>(place.Y)) /
                 static_cast<float>(place.Height);
        }
    }
    const int32_t nativeX = PixelAt(fx, width);
    const int32_t nativeY = PixelAt(fy, height);
    // The inverse of the turned blits: at 90 degrees the user's x runs up the native y axis from the
    // bottom row, at 270 degrees the user's y runs left along the native x axis from the last column.
    int32_t userX = nativeX;
    int32_t userY = nativeY;
    if (mapping.Orientation == kTurned90) {
        userX = height - 1 - nativeY;
        userY = nativeX;
    } else if (mapping.Orientation == kTurned270) {
        userX = nativeY;
        userY = width - 1 - nativeX;
    }
    const int32_t scale = std::max(mapping.Scale, 1);
    x = userX / scale;
    y = userY / scale;
    if (mapping.SquareScreen) {
        // Rounded up, so that the window procedure's 4/3 (rounding down) gives the point back.
        x = (x * 3 + 3) / 4;
        y = (y * 3 + 3) / 4;
    }
}

} // namespace zeplo
