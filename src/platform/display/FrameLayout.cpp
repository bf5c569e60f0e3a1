#include "platform/display/FrameLayout.h"
#include <cstring>
#include <utility>

namespace zeplo {
namespace {

constexpr int32_t kPixelBytes = static_cast<int32_t>(sizeof(uint16_t));

uint16_t ToRgb555(uint16_t pixel) {
    return static_cast<uint16_t>((pixel & 0x1F) | ((pixel >> 6) << 5));
}

} // namespace

void NormaliseFrameLayout(FrameLayout& layout) {
    if (layout.XStride >= 0) {
        return;
    }
    const int32_t xStride = layout.XStride;
    if (layout.FrameBuffer != nullptr) {
        layout.FrameBuffer += static_cast<intptr_t>(xStride) * (layout.Width - 1);
    }
    layout.XStride = layout.YStride;
    layout.YStride = -xStride;
    std::swap(layout.Width, layout.Height);
}

void CopyToFrame(const uint16_t* pixels, const FrameLayout& layout) {
    const bool rgb555 = layout.FormatFlags == DisplayFormatRgb555;
    const size_t rowBytes = static_cast<size_t>(layout.Width) * kPixelBytes;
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
