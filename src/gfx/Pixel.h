#pragma once
#include <cstdint>

namespace zeplo {

// One RGB565 pixel: red in bits 15-11, green in 10-5, blue in 4-0.
constexpr uint16_t PackRgb565(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// Spreads a pixel over one word with guard bits between the channels (green in 21-26, red in 11-15,
// blue in 0-4), so that one multiply weighs all three channels at once.
constexpr uint32_t ExpandRgb565(uint16_t pixel) {
    return (pixel | (static_cast<uint32_t>(pixel) << 16)) & 0x07E0F81Fu;
}

constexpr uint16_t CompactRgb565(uint32_t expanded) {
    return static_cast<uint16_t>(expanded | (expanded >> 16));
}

// dst + (src - dst) * weight / 32 per channel, weight 0..32; the wrap-around of the subtraction is
// absorbed by the guard bits and the final mask.
constexpr uint16_t BlendRgb565(uint16_t dst, uint16_t src, uint32_t weight) {
    const uint32_t d = ExpandRgb565(dst);
    const uint32_t s = ExpandRgb565(src);
    return CompactRgb565((d + (((s - d) * weight) >> 5)) & 0x07E0F81Fu);
}

// Each channel becomes floor(channel * weight / 32), weight 0..32.
constexpr uint16_t ScaleRgb565(uint16_t pixel, uint32_t weight) {
    return CompactRgb565(((ExpandRgb565(pixel) * weight) >> 5) & 0x07E0F81Fu);
}

// A 16-bit 5-5-5 value from the text renderer: red and green move up one bit, green's low bit is 0.
constexpr uint16_t Rgb555ToRgb565(uint16_t value) {
    return static_cast<uint16_t>((value & 0x1F) | ((value >> 5) << 6));
}

} // namespace zeplo
