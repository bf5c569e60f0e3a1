/*
 * Owns the pixel and alpha buffers of a Surface, sizes them, copies rectangles between Surfaces
 * and converts byte rows to RGB565. SizePixels comes first, since SizeAlpha takes its size from
 * the Width and Height set there. A copy sets HasAlpha to 1 only after the alpha plane is filled,
 * so one that fails part-way leaves no stale alpha in use.
 */
#include "gfx/Surface.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zeplo {
namespace {

// Grows buffer to hold bytes, keeping its address when realloc can; frees it and reports false when
// memory runs out.
template <typename T> bool GrowBuffer(T*& buffer, uint32_t& capacity, uint64_t bytes) {
    // capacity counts bytes, not elements. The null test matters for a request of 0 bytes, which
    // would otherwise pass with no buffer at all.
    if (bytes <= capacity && buffer != nullptr) {
        return true;
    }
    if (bytes > UINT32_MAX) {
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        return false;
    }
    // A realloc of 0 bytes may free the block and return null, which would read as running out of
    // memory, so an empty size still gets 1 byte.
    void* grown = std::realloc(buffer, bytes == 0 ? 1 : bytes);
    if (grown == nullptr) {
        // A failed realloc leaves the old block allocated, so it is freed here.
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        return false;
    }
    buffer = static_cast<T*>(grown);
    capacity = static_cast<uint32_t>(bytes);
    return true;
}

uint64_t PixelCount(int32_t width, int32_t height) {
    // Widening before multiplying keeps 65536 x 65536 from wrapping to 0. Sizes must not be
    // negative, as the cast would make them huge.
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

} // namespace

void Surface::Destroy() {
    std::free(Pixels);
    std::free(Alpha);
    Pixels = nullptr;
    Alpha = nullptr;
    Width = 0;
    Height = 0;
    PixelCapacity = 0;
    AlphaCapacity = 0;
    HasAlpha = 0;
}

int32_t Surface::Clear(bool freeBuffers) {
    Width = 0;
    Height = 0;
    // With the capacities at 0, a kept buffer goes through realloc again at the next sizing for a
    // picture that is not empty.
    PixelCapacity = 0;
    AlphaCapacity = 0;
    HasAlpha = 0;
    if (freeBuffers) {
        std::free(Pixels);
        std::free(Alpha);
        Pixels = nullptr;
        Alpha = nullptr;
    }
    return 1;
}

bool Surface::SizePixels(int32_t width, int32_t height) {
    if (width < 0 || height < 0) {
        width = 0;
        height = 0;
    }
    if (!GrowBuffer(Pixels, PixelCapacity, PixelCount(width, height) * sizeof(uint16_t))) {
        Width = 0;
        Height = 0;
        return false;
    }
    Width = width;
    Height = height;
    // An alpha plane too small for the new size is no longer valid.
    if (PixelCount(width, height) > AlphaCapacity) {
        HasAlpha = 0;
    }
    return true;
}

bool Surface::SizeAlpha() {
    return GrowBuffer(Alpha, AlphaCapacity, PixelCount(Width, Height));
}

int32_t Surface::CopyFrom(const Surface& source, int32_t width, int32_t height, int32_t x, int32_t y) {
    if (source.Pixels == nullptr || &source == this) {
        return 0;
    }
    if (width == 0 && height == 0 && x == 0 && y == 0) {
        width = source.Width;
        height = source.Height;
    }
    const bool withAlpha = source.HasAlpha != 0 && source.Alpha != nullptr;
    HasAlpha = 0;
    if (!SizePixels(width, height) || (withAlpha && !SizeAlpha())) {
        return 0;
    }
    // Parts of the rectangle outside the source become black and transparent rather than being read
    // from outside its buffers.
    for (int32_t row = 0; row < Height; ++row) {
        uint16_t* pixelRow = Pixels + static_cast<size_t>(row) * Width;
        uint8_t* alphaRow = withAlpha ? Alpha + static_cast<size_t>(row) * Width : nullptr;
        const int64_t sourceRow = static_cast<int64_t>(y) + row;
        // Destination columns from first up to, but not including, last have a source pixel. With
        // x = -2, width 5 and a source 10 wide, first is 2 and last is 5, so two pixels are zeroed
        // and source columns 0 to 2 follow.
        const int64_t first = x < 0 ? -static_cast<int64_t>(x) : 0;
        const int64_t last = std::min<int64_t>(Width, static_cast<int64_t>(source.Width) - x);
        if (sourceRow < 0 || sourceRow >= source.Height || first >= last) {
            std::memset(pixelRow, 0, static_cast<size_t>(Width) * sizeof(uint16_t));
            if (alphaRow != nullptr) {
                std::memset(alphaRow, 0, static_cast<size_t>(Width));
            }
            continue;
        }
        const size_t sourceOffset = static_cast<size_t>(sourceRow) * source.Width + (x + first);
        const size_t count = static_cast<size_t>(last - first);
        std::memset(pixelRow, 0, static_cast<size_t>(first) * sizeof(uint16_t));
        std::memcpy(pixelRow + first, source.Pixels + sourceOffset, count * sizeof(uint16_t));
        std::memset(pixelRow + last, 0, static_cast<size_t>(Width - last) * sizeof(uint16_t));
        if (alphaRow != nullptr) {
            std::memset(alphaRow, 0, static_cast<size_t>(first));
            std::memcpy(alphaRow + first, source.Alpha + sourceOffset, count);
            std::memset(alphaRow + last, 0, static_cast<size_t>(Width - last));
        }
    }
    HasAlpha = withAlpha ? 1 : 0;
    return 1;
}

void ConvertBgra32ToSurfaceRow(const uint8_t* bgra, uint16_t* pixels, uint8_t* alpha, int32_t count) {
    for (int32_t i = 0; i < count; ++i, bgra += 4) {
        // PackRgb565 is given red first, so the bytes are read in reverse.
        pixels[i] = PackRgb565(bgra[2], bgra[1], bgra[0]);
        alpha[i] = static_cast<uint8_t>(bgra[3] >> 3);
    }
}

void ConvertBgr24ToSurfaceRow(const uint8_t* bgr, uint16_t* pixels, int32_t count) {
    for (int32_t i = 0; i < count; ++i, bgr += 3) {
        pixels[i] = PackRgb565(bgr[2], bgr[1], bgr[0]);
    }
}

} // namespace zeplo
