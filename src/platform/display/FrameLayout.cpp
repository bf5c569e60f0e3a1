/*
 * Works out where a frame sits in a window, turns layouts with a negative pixel stride into ones
 * with a positive row stride, and copies packed RGB565 pixels into a layout, converting to RGB555
 * where needed.
 */
#include "platform/display/FrameLayout.h"
#include <algorithm>
#include <cstring>
#include <utility>

namespace zeplo {
namespace {

constexpr int32_t kPixelBytes = static_cast<int32_t>(sizeof(uint16_t));

uint16_t ToRgb555(uint16_t pixel) {
    // The shift by 6 drops blue and the lowest green bit: 0xF800 becomes 0x7C00, and 0xFFFF
    // becomes 0x7FFF.
    return static_cast<uint16_t>((pixel & 0x1F) | ((pixel >> 6) << 5));
}

} // namespace

FramePlace FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth, int32_t windowHeight) {
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return {};
    }
    FramePlace place;
    // A whole factor is preferred: 320x240 in 800x600 gives 2, so 640x480 at (80, 60). 0 means the
    // frame must shrink.
    const int32_t factor = std::min(windowWidth / frameWidth, windowHeight / frameHeight);
    if (factor >= 1) {
        place.Width = factor * frameWidth;
        place.Height = factor * frameHeight;
    } else if (int64_t{windowWidth} * frameHeight <= int64_t{windowHeight} * frameWidth) {
        place.Width = windowWidth; // the width decides
        // Adding half the divisor rounds to nearest: 320x240 in 200x200 gets width 200 and height
        // 48160 / 320 = 150.
        place.Height = std::max<int32_t>(
            static_cast<int32_t>((int64_t{frameHeight} * windowWidth + frameWidth / 2) / frameWidth), 1);
    } else {
        place.Height = windowHeight;
        place.Width = std::max<int32_t>(
            static_cast<int32_t>((int64_t{frameWidth} * windowHeight + frameHeight / 2) / frameHeight), 1);
    }
    place.X = (windowWidth - place.Width) / 2;
    place.Y = (windowHeight - place.Height) / 2;
    return place;
}

void NormaliseFrameLayout(FrameLayout& layout) {
    if (layout.XStride >= 0) {
        return;
    }
    const int32_t xStride = layout.XStride;
    if (layout.FrameBuffer != nullptr) {
        // Moves the start to the last pixel of the old row, using Width before the swap. Strides
        // of -480 and 2 then become 2 and 480.
        layout.FrameBuffer += static_cast<intptr_t>(xStride) * (layout.Width - 1);
    }
    layout.XStride = layout.YStride;
    layout.YStride = -xStride;
    std::swap(layout.Width, layout.Height);
}

void CopyToFrame(const uint16_t* pixels, const FrameLayout& layout) {
    const bool rgb555 = layout.FormatFlags == DisplayFormatRgb555;
    const size_t rowBytes = static_cast<size_t>(layout.Width) * kPixelBytes;
    // A single copy works only when no padding separates the rows; padded rows are copied one by
    // one, other layouts pixel by pixel.
    if (!rgb555 && layout.XStride == kPixelBytes && layout.YStride == layout.Width * kPixelBytes) {
        std::memcpy(layout.FrameBuffer, pixels, rowBytes * layout.Height);
        return;
    }
    uint8_t* row = layout.FrameBuffer;
    for (int32_t y = 0; y < layout.Height; ++y, row += layout.YStride, pixels += layout.Width) {
        if (!rgb555 && layout.XStride == kPixelBytes) {
            std::memcpy(row, pixels, rowBytes);
            continue;
        }
        uint8_t* at = row;
        for (int32_t x = 0; x < layout.Width; ++x, at += layout.XStride) {
            const uint16_t value = rgb555 ? ToRgb555(pixels[x]) : pixels[x];
            std::memcpy(at, &value, sizeof value);
        }
    }
}

} // namespace zeplo
