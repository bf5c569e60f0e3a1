/*
 * Checks RGB565 pixel arithmetic in two layers. First the packed single-pixel blend and scale are
 * compared with plain arithmetic on separated channels; then the row functions are compared with
 * those single-pixel functions, which makes the first layer the reference for the second. Weights
 * run from 0 to 32, where 32 means full strength. A final test covers conversions from other pixel
 * layouts.
 */
#include "gfx/Pixel.h"
#include "gfx/PixelRows.h"
#include "gfx/Surface.h"
#include <gtest/gtest.h>
#include <random>

namespace zeplo {
namespace {

// One pixel taken apart: red and blue range from 0 to 31, green from 0 to 63.
struct Channels {
    uint32_t Red, Green, Blue;
};
Channels Split(uint16_t p) {
    return {static_cast<uint32_t>(p >> 11), static_cast<uint32_t>((p >> 5) & 0x3F),
            static_cast<uint32_t>(p & 0x1F)};
}
// dst + (src - dst) * w / 32 per channel, rounded down.
uint32_t BlendChannel(int32_t d, int32_t s, int32_t w) {
    // The sum equals d * (32 - w) + s * w, which is not negative for w from 0 to 32, so the shift
    // is a plain division rounded down. For d = 31, s = 0, w = 15 it is 527 >> 5 = 16.
    return static_cast<uint32_t>((d * 32 + (s - d) * w) >> 5);
}

TEST(Pixel, PackRgb565KeepsTheHighBitsOfEachChannel) {
    EXPECT_EQ(PackRgb565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(PackRgb565(0xF8, 0, 0), 0xF800);
    EXPECT_EQ(PackRgb565(0, 0xFC, 0), 0x07E0);
    EXPECT_EQ(PackRgb565(0, 0, 0xF8), 0x001F);
    // Low bits are cut off, not rounded: 7 >> 3 and 3 >> 2 are both 0.
    EXPECT_EQ(PackRgb565(7, 3, 7), 0);
}

TEST(Pixel, BlendEndWeightsGiveExactlySourceOrDestination) {
    // Besides the extremes and pure channels, 0x0821 has just the lowest bit of each channel set,
    // where a carry or borrow between neighbours would show.
    const uint16_t samples[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x1234, 0xA5A5, 0x0821};
    for (uint16_t dst : samples) {
        for (uint16_t src : samples) {
            EXPECT_EQ(BlendRgb565(dst, src, 32), src) << dst << " " << src;
            EXPECT_EQ(BlendRgb565(dst, src, 0), dst) << dst << " " << src;
        }
    }
}

TEST(Pixel, PackedBlendAndScaleMatchPerChannelArithmetic) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const auto dst = static_cast<uint16_t>(random());
        const auto src = static_cast<uint16_t>(random());
        // The remainder by 33 includes 32, the full weight.
        const auto w = static_cast<int32_t>(random() % 33);
        const Channels d = Split(dst), s = Split(src);
        const Channels b = Split(BlendRgb565(dst, src, static_cast<uint32_t>(w)));
        ASSERT_EQ(b.Red, BlendChannel(d.Red, s.Red, w)) << dst << " " << src << " " << w;
        ASSERT_EQ(b.Green, BlendChannel(d.Green, s.Green, w)) << dst << " " << src << " " << w;
        ASSERT_EQ(b.Blue, BlendChannel(d.Blue, s.Blue, w)) << dst << " " << src << " " << w;
        const Channels k = Split(ScaleRgb565(src, static_cast<uint32_t>(w)));
        // Scaling rounds down as well: 31 at weight 16 gives 496 / 32 = 15.
        ASSERT_EQ(k.Red, s.Red * w / 32);
        ASSERT_EQ(k.Green, s.Green * w / 32);
        ASSERT_EQ(k.Blue, s.Blue * w / 32);
    }
}

TEST(Pixel, RowKernelsMatchThePackedFormulaPixelByPixel) {
    std::mt19937 random(11);
    // Lengths around the vector widths, so that the remainders are covered too.
    for (int32_t count : {1, 7, 8, 15, 16, 17, 33, 100}) {
        std::vector<uint16_t> dst(count), src(count);
        std::vector<uint8_t> alpha(count);
        for (int32_t i = 0; i < count; ++i) {
            dst[i] = static_cast<uint16_t>(random());
            src[i] = static_cast<uint16_t>(random());
            alpha[i] = static_cast<uint8_t>(random() % 33);
        }
        // Random data would rarely hit the key, so one is planted. Index 0 exists even when count
        // is 1.
        src[0] = 0x1234; // a keyed pixel
        const auto weight = static_cast<uint32_t>(random() % 33);
        const uint16_t color = static_cast<uint16_t>(random());
        // The row functions write over their destination, so they get a copy and dst keeps the
        // original for the expected values.
        std::vector<uint16_t> out = dst;
        BlendRowAlpha(out.data(), src.data(), alpha.data(), count, weight);
        for (int32_t i = 0; i < count; ++i) {
            // Pixel alpha and row weight are multiplied first and then used as one weight: alpha
            // 16 at weight 16 blends with 256 >> 5 = 8.
            ASSERT_EQ(out[i], BlendRgb565(dst[i], src[i], (alpha[i] * weight) >> 5)) << count << " " << i;
        }
        out = dst;
        BlendRowOpacity(out.data(), src.data(), count, weight);
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], BlendRgb565(dst[i], src[i], weight)) << count << " " << i;
        }
        out = dst;
        BlendRowColorKey(out.data(), src.data(), count, weight, 0x1234);
        for (int32_t i = 0; i < count; ++i) {
            // A keyed source pixel leaves the destination as it was, whatever the weight.
            ASSERT_EQ(out[i], src[i] == 0x1234 ? dst[i] : BlendRgb565(dst[i], src[i], weight))
                << count << " " << i;
        }
        out = dst;
        BlendRowColor(out.data(), count, color, weight);
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], BlendRgb565(dst[i], color, weight)) << count << " " << i;
        }
        out = dst;
        // Source and destination are the same row here, so scaling in place has to work.
        ScaleRow(out.data(), out.data(), static_cast<size_t>(count), weight);
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], ScaleRgb565(dst[i], weight)) << count << " " << i;
        }
    }
    // An opacity above 32 is full opacity.
    uint16_t pixel = 0x0000;
    const uint16_t white = 0xFFFF;
    BlendRowOpacity(&pixel, &white, 1, 200);
    EXPECT_EQ(pixel, 0xFFFF);
}

TEST(Pixel, ConversionsIntoSurfacePixels) {
    // 5-5-5 text pixels: red and green move up one bit, green's low bit stays 0.
    EXPECT_EQ(Rgb555ToRgb565(0x7FFF), 0xFFDF);
    EXPECT_EQ(Rgb555ToRgb565(0x7C00), 0xF800);
    // Full green, 31, becomes 62 and not 63, which is why white above gives 0xFFDF.
    EXPECT_EQ(Rgb555ToRgb565(0x03E0), 0x07C0);
    EXPECT_EQ(Rgb555ToRgb565(0x001F), 0x001F);

    // Bytes run blue, green, red, alpha. Alpha keeps its top five bits: 0xFF gives 31, 0x07 gives
    // 0 and 0x80 gives 16. The second pixel keeps its green although its alpha falls to 0.
    const uint8_t bgra[] = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x07, 0x00, 0x00, 0xFF, 0x80};
    uint16_t pixels[3];
    uint8_t alpha[3];
    ConvertBgra32ToSurfaceRow(bgra, pixels, alpha, 3);
    EXPECT_EQ(pixels[0], 0x001F);
    EXPECT_EQ(pixels[1], 0x07E0);
    EXPECT_EQ(pixels[2], 0xF800);
    EXPECT_EQ(alpha[0], 31); // full alpha is 31, which blends rather than copies
    EXPECT_EQ(alpha[1], 0);
    EXPECT_EQ(alpha[2], 16);

    // Three different values make a swap of red and blue visible; the first pixel packs to 0x3102.
    const uint8_t bgr[] = {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF};
    ConvertBgr24ToSurfaceRow(bgr, pixels, 2);
    EXPECT_EQ(pixels[0], PackRgb565(0x30, 0x20, 0x10));
    EXPECT_EQ(pixels[1], 0xFFFF);
}

} // namespace
} // namespace zeplo
