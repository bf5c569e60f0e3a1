/*
 * Draws a Surface onto the back buffer or into another Surface, with clipping, rotation, optional
 * doubling and four ways of combining pixels. The public methods check their pointers and describe
 * the destination as an origin with signed byte steps, so rotation is just another set of steps.
 * Blit then clips, chooses a rule and hands both to a row loop built for that rule at compile
 * time. Contiguous destination rows go to the row kernels, while rotated and doubled ones are
 * worked out pixel by pixel. Only destination pixels are written, never an alpha plane.
 */
#include "gfx/BlitClip.h"
#include "gfx/Display.h"
#include "gfx/PixelRows.h"
#include "gfx/Surface.h"
#include <algorithm>
#include <cstring>

namespace zeplo {
namespace {

// Where a blit writes: logical pixel (x, y) is at Origin + x * XStep + y * YStep (byte steps).
struct BlitTarget {
    uint8_t* Origin = nullptr;
    // Steps may be negative, which is how a rotated x or y runs backwards through the native
    // buffer.
    int32_t XStep = 0;
    int32_t YStep = 0;
    int32_t LogicalWidth = 0;
    int32_t LogicalHeight = 0;
};

// Turned by 90 or 270, logical x moves along native columns and logical y along native rows, so
// the steps trade places, one of them negated, and width and height swap. The two cases differ in
// the origin and in which step is negated. Other codes, DMDO_180 included, are drawn unrotated.
BlitTarget BackBufferTarget(const Display& display, int32_t rotation) {
    if (rotation == DMDO_90) {
        return {display.Origin90, -display.YStep, display.XStep, display.Height, display.Width};
    }
    if (rotation == DMDO_270) {
        return {display.Origin270, display.YStep, -display.XStep, display.Height, display.Width};
    }
    return {display.BackBuffer, display.XStep, display.YStep, display.Width, display.Height};
}

uint16_t& PixelAt(uint8_t* origin, intptr_t offset) {
    // The offset is in bytes and may be negative, so it is added to a byte pointer before the
    // cast.
    return *reinterpret_cast<uint16_t*>(origin + offset);
}

// The per-pixel rules: each maps (destination, source, alpha) to the new destination value pixel
// by pixel (rotated and doubled blits), and draws whole contiguous rows with the row kernels.
struct CopyRule {
    uint16_t operator()(uint16_t, uint16_t src, uint8_t) const { return src; }
    void Row(uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t count) const {
        // memcpy needs rows that do not overlap, which is why DrawSurface refuses itself as
        // source.
        std::memcpy(dst, src, static_cast<size_t>(count) * sizeof(uint16_t));
    }
};
struct OpacityRule {
    uint32_t Weight;
    uint16_t operator()(uint16_t dst, uint16_t src, uint8_t) const { return BlendRgb565(dst, src, Weight); }
    void Row(uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t count) const {
        BlendRowOpacity(dst, src, count, Weight);
    }
};
struct ColorKeyRule {
    uint32_t Weight;
    uint16_t Key;
    uint16_t operator()(uint16_t dst, uint16_t src, uint8_t) const {
        // The match is exact on the 16-bit value; a pixel one shade off the key is blended like
        // the rest.
        return src == Key ? dst : BlendRgb565(dst, src, Weight);
    }
    void Row(uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t count) const {
        BlendRowColorKey(dst, src, count, Weight, Key);
    }
};
struct AlphaRule {
    uint32_t Opacity;
    uint16_t operator()(uint16_t dst, uint16_t src, uint8_t alpha) const {
        // Both factors run 0..32, so the shift by 5 brings the product back to that range: alpha
        // 16 at opacity 16 gives 256 >> 5 = 8, and 32 at 32 stays 32.
        return BlendRgb565(dst, src, (alpha * Opacity) >> 5);
    }
    void Row(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t count) const {
        BlendRowAlpha(dst, src, alpha, count, Opacity);
    }
};

struct BlitSource {
    const uint16_t* Pixels;
    const uint8_t* Alpha; // null unless the alpha rule draws
    // Counted in elements, not bytes, and shared by both planes, as neither has row padding.
    int32_t Stride;
};

// A rotated destination runs down a native column for each source row. Walking the source in bands
// of rows, column by column, writes each native row in short runs instead of touching a whole column
// of cache lines per source row.
template <typename Rule>
void DrawRotated(const BlitSource& source, const BlitTarget& target, const ClippedBlit& clip, Rule rule,
                 const uint16_t* srcRow, const uint8_t* alphaRow, uint8_t* dstRow) {
    constexpr int32_t band = 16;
    for (int32_t first = 0; first < clip.Rows; first += band) {
        // The last band takes what is left: 40 rows are drawn as 16, 16 and 8.
        const int32_t rows = std::min(band, clip.Rows - first);
        for (int32_t i = 0; i < clip.Columns; ++i) {
            const uint16_t* src = srcRow + i;
            const uint8_t* alpha = alphaRow != nullptr ? alphaRow + i : nullptr;
            uint8_t* dst = dstRow + static_cast<intptr_t>(i) * target.XStep;
            for (int32_t r = 0; r < rows; ++r) {
                uint16_t& pixel = PixelAt(dst, static_cast<intptr_t>(r) * target.YStep);
                pixel = rule(pixel, src[static_cast<size_t>(r) * source.Stride],
                             alpha != nullptr ? alpha[static_cast<size_t>(r) * source.Stride] : 0);
            }
        }
        srcRow += static_cast<size_t>(rows) * source.Stride;
        if (alphaRow != nullptr) {
            alphaRow += static_cast<size_t>(rows) * source.Stride;
        }
        dstRow += static_cast<intptr_t>(rows) * target.YStep;
    }
}

template <typename Rule>
void DrawRows(const BlitSource& source, const BlitTarget& target, const ClippedBlit& clip, Rule rule) {
    const size_t offset = static_cast<size_t>(clip.SourceY) * source.Stride + clip.SourceX;
    const uint16_t* srcRow = source.Pixels + offset;
    const uint8_t* alphaRow = source.Alpha != nullptr ? source.Alpha + offset : nullptr;
    uint8_t* dstRow = target.Origin + static_cast<intptr_t>(clip.Y) * target.YStep +
                      static_cast<intptr_t>(clip.X) * target.XStep;
    // Only a step of one 16-bit pixel makes a logical row contiguous in memory, which the row
    // kernels need. Any other step takes the pixel loop, whose arithmetic holds for both
    // directions.
    if (target.XStep != static_cast<int32_t>(sizeof(uint16_t))) {
        DrawRotated(source, target, clip, rule, srcRow, alphaRow, dstRow);
        return;
    }
    for (int32_t row = 0; row < clip.Rows; ++row) {
        rule.Row(reinterpret_cast<uint16_t*>(dstRow), srcRow, alphaRow, clip.Columns);
        srcRow += source.Stride;
        if (alphaRow != nullptr) {
            alphaRow += source.Stride;
        }
        dstRow += target.YStep;
    }
}

// Every source pixel fills a 2 x 2 block; a blending rule reads the block's top-left pixel.
template <typename Rule>
void DrawRowsDoubled(const BlitSource& source, const BlitTarget& target, const ClippedBlit& clip, Rule rule) {
    const size_t offset = static_cast<size_t>(clip.SourceY) * source.Stride + clip.SourceX;
    const uint16_t* srcRow = source.Pixels + offset;
    const uint8_t* alphaRow = source.Alpha != nullptr ? source.Alpha + offset : nullptr;
    const intptr_t xStep = target.XStep;
    const intptr_t yStep = target.YStep;
    // Clip coordinates are in half-resolution units, hence the factor 2: clip.X = 3 with an xStep
    // of 2 bytes starts 12 bytes in, at native pixel 6.
    uint8_t* dstRow = target.Origin + 2 * (clip.Y * yStep + clip.X * xStep);
    for (int32_t row = 0; row < clip.Rows; ++row) {
        uint8_t* dst = dstRow;
        for (int32_t i = 0; i < clip.Columns; ++i, dst += 2 * xStep) {
            uint16_t& topLeft = PixelAt(dst, 0);
            // The value is computed once, before the block is written, so all four pixels come out
            // equal even when the destination under them differed.
            const uint16_t value = rule(topLeft, srcRow[i], alphaRow != nullptr ? alphaRow[i] : 0);
            topLeft = value;
            PixelAt(dst, xStep) = value;
            PixelAt(dst, yStep) = value;
            PixelAt(dst, xStep + yStep) = value;
        }
        srcRow += source.Stride;
        if (alphaRow != nullptr) {
            alphaRow += source.Stride;
        }
        dstRow += 2 * yStep;
    }
}

template <bool Doubled, typename Rule>
void Draw(const BlitSource& source, const BlitTarget& target, const ClippedBlit& clip, Rule rule) {
    if constexpr (Doubled) {
        DrawRowsDoubled(source, target, clip, rule);
    } else {
        DrawRows(source, target, clip, rule);
    }
}

// Clips, picks the rule by the alpha plane and the mode, and draws.
template <bool Doubled>
void Blit(const Surface& surface, const BlitTarget& target, int32_t x, int32_t y, int32_t width,
          int32_t height, int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity) {
    ClippedBlit clip;
    // On false nothing is drawn, yet the callers still return 1: being fully clipped away is not a
    // failure.
    if (!ClipBlit(target.LogicalWidth, target.LogicalHeight, surface.Width, surface.Height, x, y, width,
                  height, srcX, srcY, clip)) {
        return;
    }
    const uint32_t weight = std::min<uint32_t>(opacity, OpaqueWeight);
    if (surface.HasAlpha != 0 && surface.Alpha != nullptr) {
        Draw<Doubled>({surface.Pixels, surface.Alpha, surface.Width}, target, clip, AlphaRule{weight});
        return;
    }
    const BlitSource source{surface.Pixels, nullptr, surface.Width};
    switch (mode) {
    case BlitMode::Copy:
        Draw<Doubled>(source, target, clip, CopyRule{});
        return;
    case BlitMode::BlendOpacity:
        Draw<Doubled>(source, target, clip, OpacityRule{weight});
        return;
    case BlitMode::BlendColorKey: {
        // The key is not a parameter: it is the colour of one of the source's own pixels, at the
        // position ClipBlit gives in KeyX and KeyY. It is read once, ahead of the drawing.
        const uint16_t key = surface.Pixels[static_cast<size_t>(clip.KeyY) * surface.Width + clip.KeyX];
        Draw<Doubled>(source, target, clip, ColorKeyRule{weight, key});
        return;
    }
    }
    // Any other mode value draws nothing.
}

} // namespace

int32_t Surface::BlitToDisplay(Display* display, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity,
                               int32_t rotation) const {
    if (display == nullptr || display->BackBuffer == nullptr || Pixels == nullptr) {
        return 0;
    }
    Blit<false>(*this, BackBufferTarget(*display, rotation), x, y, width, height, srcX, srcY, mode, opacity);
    return 1;
}

int32_t Surface::BlitToDisplay2x(Display* display, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity,
                                 int32_t rotation) const {
    if (display == nullptr || display->BackBuffer == nullptr || Pixels == nullptr) {
        return 0;
    }
    BlitTarget target = BackBufferTarget(*display, rotation);
    // Halving rounds down, so on a screen 241 wide the limit is 120 and the last doubled block
    // ends at column 239. The odd column left over is not drawn.
    target.LogicalWidth >>= 1;
    target.LogicalHeight >>= 1;
    Blit<true>(*this, target, x, y, width, height, srcX, srcY, mode, opacity);
    return 1;
}

int32_t Surface::DrawSurface(const Surface& source, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity) {
    if (Pixels == nullptr || source.Pixels == nullptr || &source == this) {
        return 0;
    }
    const BlitTarget target{reinterpret_cast<uint8_t*>(Pixels), static_cast<int32_t>(sizeof(uint16_t)),
                            Width * static_cast<int32_t>(sizeof(uint16_t)), Width, Height};
    Blit<false>(source, target, x, y, width, height, srcX, srcY, mode, opacity);
    return 1;
}

} // namespace zeplo
