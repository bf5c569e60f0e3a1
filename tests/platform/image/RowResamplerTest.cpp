#include <vector>

#include <gtest/gtest.h>

#include "platform/image/ImageTestSupport.h"
#include "platform/image/RowResampler.h"

namespace zeplo {
namespace {

using test::CollectedImage;

// Feeds a picture given as rows of BGR or BGRA bytes through a resampler.
CollectedImage Resample(const std::vector<std::vector<uint8_t>>& rows, int32_t channels, int32_t width,
                        int32_t height) {
    CollectedImage out;
    RowResampler resampler(width, height, out);
    const auto sourceWidth = static_cast<int32_t>(rows.front().size()) / channels;
    EXPECT_TRUE(resampler.Begin(sourceWidth, static_cast<int32_t>(rows.size()), channels));
    for (const auto& row : rows) {
        EXPECT_TRUE(resampler.Row(row.data()));
    }
    return out;
}

std::vector<uint8_t> GreyRow(std::initializer_list<uint8_t> values) {
    std::vector<uint8_t> row;
    for (uint8_t v : values) {
        row.insert(row.end(), {v, v, v});
    }
    return row;
}

TEST(RowResampler, ShrinkingAveragesTheCoveredArea) {
    // 4 x 2 to 2 x 1: each output pixel is the mean of a 2 x 2 block.
    const CollectedImage out = Resample({GreyRow({0, 100, 200, 255}), GreyRow({100, 100, 0, 1})}, 3, 2, 1);
    ASSERT_EQ(out.Width, 2);
    ASSERT_EQ(out.Height, 1);
    EXPECT_EQ(out.At(0, 0)[0], 75);  // (0 + 100 + 100 + 100) / 4
    EXPECT_EQ(out.At(1, 0)[1], 114); // (200 + 255 + 0 + 1) / 4
}

TEST(RowResampler, ShrinkingByAFractionWeighsPartlyCoveredPixels) {
    // 3 to 2: output 0 covers pixel 0 and half of pixel 1.
    const CollectedImage out = Resample({GreyRow({0, 90, 180})}, 3, 2, 1);
    EXPECT_EQ(out.At(0, 0)[0], 30);  // (0 + 45) / 1.5
    EXPECT_EQ(out.At(1, 0)[0], 150); // (45 + 180) / 1.5
}

TEST(RowResampler, GrowingInterpolatesAndKeepsTheEdges) {
    const CollectedImage out = Resample({GreyRow({0, 200})}, 3, 4, 2);
    ASSERT_EQ(out.Height, 2);
    const uint8_t expected[] = {0, 50, 150, 200};
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(out.At(x, y)[2], expected[x]) << x << "," << y;
        }
    }
}

TEST(RowResampler, TransparentPixelsDoNotTintTheirNeighbours) {
    // A fully transparent white pixel beside an opaque blue one: the mean is half-transparent blue.
    const CollectedImage out = Resample({{255, 255, 255, 0, 255, 0, 0, 255}}, 4, 1, 1);
    const uint8_t* p = out.At(0, 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 128);
}

TEST(RowResampler, TallShrinkKeepsOnlyAFewRowsAndEmitsEveryOutputRow) {
    // 1 x 1000 to 1 x 7 with a ramp: each output row is the mean of its band.
    std::vector<std::vector<uint8_t>> rows;
    rows.reserve(1000);
    for (int32_t y = 0; y < 1000; ++y) {
        rows.push_back(GreyRow({static_cast<uint8_t>(y * 255 / 999)}));
    }
    const CollectedImage out = Resample(rows, 3, 1, 7);
    ASSERT_EQ(out.Height, 7);
    for (int32_t y = 1; y < 7; ++y) {
        EXPECT_GT(out.At(0, y)[0], out.At(0, y - 1)[0]);
    }
    EXPECT_NEAR(out.At(0, 0)[0], 18, 1);
    EXPECT_NEAR(out.At(0, 6)[0], 236, 1);
}

TEST(RowResampler, SameSizePassesRowsUnchanged) {
    const CollectedImage out = Resample({GreyRow({1, 2}), GreyRow({3, 4})}, 3, 2, 2);
    EXPECT_EQ(out.Bytes, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

} // namespace
} // namespace zeplo
