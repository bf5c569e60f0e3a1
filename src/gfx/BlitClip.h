#pragma once
#include <cstdint>

namespace zeplo {

// A blit's rectangle after clipping: Columns x Rows source pixels from (SourceX, SourceY) land at
// logical (X, Y). KeyX, KeyY is where the colour key is read.
struct ClippedBlit {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t SourceX = 0;
    int32_t SourceY = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t KeyX = 0;
    int32_t KeyY = 0;
};

// Clips a blit against the logical destination size and the source Surface. False when nothing remains.
bool ClipBlit(int32_t logicalWidth, int32_t logicalHeight, int32_t sourceWidth, int32_t sourceHeight,
              int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY,
              ClippedBlit& out);

} // namespace zeplo
