#pragma once
#include "gfx/DisplayOrientation.h"
#include "gfx/Pixel.h"
#include <cstdint>
#include <string_view>

namespace zeplo {

class Display;
struct TextLayout;

// How a blit combines source and destination. The value is passed through as a 32-bit number:
// any other value draws nothing and the blit still succeeds. A source with an alpha plane uses the
// alpha rule whatever the mode.
enum class BlitMode : uint32_t {
    Copy = 0x00CC0020,
    BlendOpacity = 1001,
    BlendColorKey = 1002,
};

// Blend weights run 0 (destination kept) .. 32 (source copied).
inline constexpr uint8_t OpaqueWeight = 32;

inline constexpr int32_t BrushKind = 10001;

// A fill colour selected into the Display for Display::FillRect.
struct Brush {
    int32_t Kind = BrushKind;
    uint16_t Color = 0;
};

struct PixelPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

// A picture in RGB565 with an optional alpha plane of weights 0..32. Buffers only grow (they are
// reused between renderings of similar size) until Clear(true) or Destroy.
class Surface {
public:
    Surface() = default;
    ~Surface() { Destroy(); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t* Pixels = nullptr;
    uint32_t PixelCapacity = 0;
    int32_t HasAlpha = 0;
    uint8_t* Alpha = nullptr;
    uint32_t AlphaCapacity = 0;

    void Destroy();
    // Empties the Surface; with freeBuffers the memory goes too. Result 1.
    int32_t Clear(bool freeBuffers);
    void GetSize(int32_t& width, int32_t& height) const {
        width = Width;
        height = Height;
    }

    // Sets the size and grows the pixel buffer to width x height. False (and no pixel buffer) when
    // memory runs out. The alpha plane is not touched; HasAlpha is cleared when it no longer covers
    // the new size.
    bool SizePixels(int32_t width, int32_t height);
    // Grows the alpha plane to Width x Height; false (and no alpha plane) when memory runs out.
    bool SizeAlpha();

    // All zero: an exact copy of source. Otherwise width x height pixels from (x, y) of source; any
    // part outside the source comes out black and transparent. Result 1, 0 when source has no pixels
    // or memory runs out.
    int32_t CopyFrom(const Surface& source, int32_t width, int32_t height, int32_t x, int32_t y);

    // Draws the rectangle (srcX, srcY, width, height) of this Surface at logical (x, y) of the back
    // buffer, rotated by the orientation code. Width or height 0 means the whole Surface; whatever lies
    // outside the screen or the Surface is clipped away. Result 0 when the display is missing or this Surface
    // has no pixels, else 1.
    int32_t BlitToDisplay(Display* display, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                          int32_t srcY, BlitMode mode, uint8_t opacity, int32_t rotation) const;
    // The same with every source pixel doubled to a 2 x 2 block; (x, y) in half-resolution units.
    int32_t BlitToDisplay2x(Display* display, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity,
                            int32_t rotation) const;
    // Draws a rectangle of source into this Surface, unrotated. Result 0 when either has no pixels.
    int32_t DrawSurface(const Surface& source, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity);

    // Nearest-neighbour scaling; width or height 0 keeps the source's. Result 1, or 0 when the source
    // has no pixels or memory runs out. The source must not be this Surface.
    int32_t Resize(const Surface& source, int32_t width, int32_t height);
    // The source's bottom rows mirrored with a fading alpha ramp; rows 0 means a third of its height.
    int32_t MakeReflection(const Surface& source, int32_t rows);
    // The source drawn into a trapezoid with vertical sides (p1.X == p3.X, p2.X == p4.X; else 0).
    // Without reflection the background is filled with the fill byte; with it the background is
    // transparent and a fading mirror of each column is added below.
    int32_t MakeTrapezoid(const Surface& source, PixelPoint p1, PixelPoint p2, PixelPoint p3, PixelPoint p4,
                          uint8_t fill, bool reflection);

    // Renders text into this Surface with an opaque background (defined by the text renderer).
    // Colours are 0x00BBGGRR. Not boxed: the Surface is the text's extent on one line. Boxed: the text
    // is laid out in the user-facing screen width plus extraWidth (0 or negative). Result 1, or 0.
    int32_t RenderText(Display* display, int32_t fontHeight, int32_t fontWeight, uint32_t textColor,
                       std::u16string_view text, uint32_t formatFlags, int32_t boxed, int32_t extraWidth,
                       uint32_t backgroundColor);
    // Renders text into a box boxWidth pixels wide that it never overflows: on one line, or wrapped
    // with DT_WORDBREAK into at most maxLines lines (0: as many as it needs). Text that does not fit
    // is cut between whole characters with an ellipsis: at its end (DT_END_ELLIPSIS) or, with
    // DT_PATH_ELLIPSIS, at its start. Centred text (DT_CENTER) gets the box's width, other text the
    // width of its widest line. Needs no Display, so any thread may render. Result 1, or 0.
    int32_t RenderTextInBox(int32_t fontHeight, int32_t fontWeight, uint32_t textColor,
                            std::u16string_view text, uint32_t formatFlags, int32_t boxWidth,
                            int32_t maxLines, uint32_t backgroundColor);

private:
    int32_t DrawTextLayout(const TextLayout& layout, bool centre, int32_t width, int32_t height,
                           uint32_t textColor, uint32_t backgroundColor);
};

// Pixel conversions for pictures entering a Surface; count pixels each.
// Bytes blue, green, red, alpha: alpha becomes 0..31 (alpha >> 3).
void ConvertBgra32ToSurfaceRow(const uint8_t* bgra, uint16_t* pixels, uint8_t* alpha, int32_t count);
// Bytes blue, green, red.
void ConvertBgr24ToSurfaceRow(const uint8_t* bgr, uint16_t* pixels, int32_t count);

// Darkens or fills a rectangle given in user-facing screen coordinates with the selected brush.
int32_t FillScreenRect(Display* display, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t opacity,
                       int32_t rotation);

// Replaces (width, height) by the largest size of the same aspect ratio inside the box.
void FitSize(int32_t boxWidth, int32_t boxHeight, int32_t& width, int32_t& height);

} // namespace zeplo
