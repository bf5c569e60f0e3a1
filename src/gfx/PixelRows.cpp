#include "gfx/PixelRows.h"
#include <algorithm>

// Vector units of x86-64 beyond SSE2 are chosen when the program starts. Not under ThreadSanitizer:
// the resolver would run before its runtime is up, and the program would crash at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZEPLO_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define ZEPLO_ROW_KERNEL
#endif

namespace zeplo {
namespace {

// The packed blend of Pixel.h spreads a pixel over 32 bits, which leaves few lanes per vector. Per
// channel, d * (32 - w) + s * w stays below 2^16 (green is kept in place, at most 0x7E0 * 32), so the
// same floor(d + (s - d) * w / 32) is computed in 16-bit lanes, twice as many at once.
inline uint16_t BlendLanes(uint16_t dst, uint16_t src, uint16_t w) {
    const auto keep = static_cast<uint16_t>(32 - w);
    const auto red = static_cast<uint16_t>(static_cast<uint16_t>((dst >> 11) * keep + (src >> 11) * w) >> 5);
    const auto green =
        static_cast<uint16_t>(static_cast<uint16_t>((dst & 0x7E0) * keep + (src & 0x7E0) * w) >> 5);
    const auto blue =
        static_cast<uint16_t>(static_cast<uint16_t>((dst & 0x1F) * keep + (src & 0x1F) * w) >> 5);
    return static_cast<uint16_t>((red << 11) | (green & 0x7E0) | blue);
}

inline uint16_t ScaleLanes(uint16_t pixel, uint16_t w) {
    const auto red = static_cast<uint16_t>(static_cast<uint16_t>((pixel >> 11) * w) >> 5);
    const auto green = static_cast<uint16_t>(static_cast<uint16_t>((pixel & 0x7E0) * w) >> 5);
    const auto blue = static_cast<uint16_t>(static_cast<uint16_t>((pixel & 0x1F) * w) >> 5);
    return static_cast<uint16_t>((red << 11) | (green & 0x7E0) | blue);
}

uint16_t Weight16(uint32_t weight) {
    return static_cast<uint16_t>(std::min<uint32_t>(weight, 32));
}

} // namespace

ZEPLO_ROW_KERNEL
void BlendRowAlpha(uint16_t* __restrict dst, const uint16_t* __restrict src, const uint8_t* __restrict alpha,
                   int32_t count, uint32_t opacity) {
    const uint16_t o = Weight16(opacity);
    for (int32_t i = 0; i < count; ++i) {
        dst[i] = BlendLanes(dst[i], src[i], static_cast<uint16_t>((alpha[i] * o) >> 5));
    }
}

ZEPLO_ROW_KERNEL
void BlendRowOpacity(uint16_t* __restrict dst, const uint16_t* __restrict src, int32_t count,
                     uint32_t weight) {
    const uint16_t w = Weight16(weight);
    for (int32_t i = 0; i < count; ++i) {
        dst[i] = BlendLanes(dst[i], src[i], w);
    }
}

ZEPLO_ROW_KERNEL
void BlendRowColorKey(uint16_t* __restrict dst, const uint16_t* __restrict src, int32_t count,
                      uint32_t weight, uint16_t key) {
    const uint16_t w = Weight16(weight);
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t blended = BlendLanes(dst[i], src[i], w);
        dst[i] = src[i] == key ? dst[i] : blended;
    }
}

ZEPLO_ROW_KERNEL
void BlendRowColor(uint16_t* __restrict dst, int32_t count, uint16_t color, uint32_t weight) {
    const uint16_t w = Weight16(weight);
    for (int32_t i = 0; i < count; ++i) {
        dst[i] = BlendLanes(dst[i], color, w);
    }
}

ZEPLO_ROW_KERNEL
void ScaleRow(uint16_t* dst, const uint16_t* src, size_t count, uint32_t level) {
    const uint16_t w = Weight16(level);
    for (size_t i = 0; i < count; ++i) {
        dst[i] = ScaleLanes(src[i], w);
    }
}

} // namespace zeplo
