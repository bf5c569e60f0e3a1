#pragma once
#include <cstdint>

namespace zeplo {

// The pixel formats a frame buffer may have, as FormatFlags values.
inline constexpr int32_t DisplayFormatRgb565 = 0x80;
inline constexpr int32_t DisplayFormatRgb555 = 0x40;

// Where the screen's pixels are and how they are laid out, as a display backend reports it.
struct FrameLayout {
    uint8_t* FrameBuffer = nullptr; // first pixel; null when the backend takes frames in Present
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XStride = 0; // bytes between horizontally adjacent pixels
    int32_t YStride = 0; // bytes between vertically adjacent pixels
    int32_t BitsPerPixel = 0;
    int32_t FormatFlags = 0; // DisplayFormatRgb565 or DisplayFormatRgb555
};

// A frame buffer whose rows run against the native x direction (negative x stride) is addressed
// from its other end: it then has a positive x stride, and width and height swap.
void NormaliseFrameLayout(FrameLayout& layout);

// Where a frame of frameWidth x frameHeight pixels is shown in a window of another size: at its own
// aspect, centred, with bars beside it; enlarged by the largest whole factor that fits, so every
// pixel becomes an even square, or shrunk to fit a window smaller than the frame.
struct FramePlace {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};
FramePlace FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth, int32_t windowHeight);

// Copies a packed RGB565 picture of layout.Width x layout.Height pixels into the frame buffer with
// its strides, converting to RGB555 where the frame buffer needs it. One memcpy when the layouts match.
void CopyToFrame(const uint16_t* pixels, const FrameLayout& layout);

} // namespace zeplo
