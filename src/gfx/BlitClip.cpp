#include "gfx/BlitClip.h"

namespace zeplo {

bool ClipBlit(int32_t logicalWidth, int32_t logicalHeight, int32_t sourceWidth, int32_t sourceHeight,
              int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY,
              ClippedBlit& out) {
    // 64-bit throughout so that no sum of caller values can wrap.
    int64_t w = width == 0 ? sourceWidth : width;
    int64_t h = height == 0 ? sourceHeight : height;
    int64_t dx = x;
    int64_t dy = y;
    int64_t sx = srcX;
    int64_t sy = srcY;
    // A source origin outside the Surface is clipped like a destination edge, never read.
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (sx + w > sourceWidth) {
        w = sourceWidth - sx;
    }
    if (sy + h > sourceHeight) {
        h = sourceHeight - sy;
    }
    if (dx + w > logicalWidth) {
        w = logicalWidth - dx;
    }
    if (dy + h > logicalHeight) {
        h = logicalHeight - dy;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    // The key is the first drawn row's pixel at the source column before the left edge is cut.
    const int64_t keyX = sx;
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (w <= 0 || h <= 0) {
        return false;
    }
    out = {static_cast<int32_t>(dx),   static_cast<int32_t>(dy), static_cast<int32_t>(sx),
           static_cast<int32_t>(sy),   static_cast<int32_t>(w),  static_cast<int32_t>(h),
           static_cast<int32_t>(keyX), static_cast<int32_t>(sy)};
    return true;
}

} // namespace zeplo
