#pragma once
#include "gfx/Surface.h"
#include <functional>

namespace zeplo::test {

// Fills a Surface of width x height with pixel(x, y) and, when given, alpha(x, y).
inline void FillSurface(Surface& surface, int32_t width, int32_t height,
                        const std::function<uint16_t(int32_t, int32_t)>& pixel,
                        const std::function<uint8_t(int32_t, int32_t)>& alpha = {}) {
    surface.SizePixels(width, height);
    surface.HasAlpha = 0;
    if (alpha) {
        surface.SizeAlpha();
        surface.HasAlpha = 1;
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            surface.Pixels[y * width + x] = pixel(x, y);
            if (alpha) {
                surface.Alpha[y * width + x] = alpha(x, y);
            }
        }
    }
}

// Every pixel different and non-zero, so a misplaced pixel shows.
inline uint16_t Numbered(int32_t x, int32_t y) {
    return static_cast<uint16_t>(0x100 * (y + 1) + x + 1);
}

} // namespace zeplo::test
