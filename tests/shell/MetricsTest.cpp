/*
 * Checks how screen measurements are turned into scale, layout size and element sizes, and how an
 * orientation code sets the stored screen size. The first test fills a screen record, lets
 * ComputeMetrics complete it together with a layout record, and compares both; the second checks
 * SetScreenSize alone.
 */
#include "shell/Metrics.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

TEST(Metrics, ScaleLayoutSizeAndSizesFollowTheFrameBuffer) {
    struct Case {
        int32_t width, height;
        uint8_t scale;
        int32_t layoutWidth, layoutHeight, isSquare;
        uint8_t row, small, large, thumb;
        int32_t cover;
    };
    // Rows of scale 2 halve the screen for the layout and drop the remainder, so 321 becomes 160.
    // The cover size follows the shorter side in real pixels: 480 for 640 x 480 and 321 for 321 x
    // 480.
    const Case cases[] = {
        {480, 640, 2, 240, 320, 0, 56, 26, 30, 66, 480}, {640, 480, 2, 320, 240, 0, 56, 26, 30, 66, 480},
        {240, 320, 1, 240, 320, 0, 28, 13, 15, 33, 240}, {320, 240, 1, 320, 240, 0, 28, 13, 15, 33, 240},
        {320, 320, 1, 320, 320, 1, 28, 13, 15, 33, 320}, {321, 480, 2, 160, 240, 0, 56, 26, 30, 66, 321},
    };
    for (const Case& c : cases) {
        ScreenMetricsRecord screen;
        screen.ScreenWidth = c.width;
        screen.ScreenHeight = c.height;
        screen.FrameWidth = c.width;
        screen.FrameHeight = c.height;
        LayoutMetricsRecord layout;
        ComputeMetrics(screen, layout);
        // Names the screen size in each failure below, as the loop would otherwise not show which
        // row failed.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(screen.Scale, c.scale);
        EXPECT_EQ(screen.IsVga, c.scale == 2 ? 1 : 0);
        EXPECT_EQ(screen.IsSquare, c.isSquare);
        EXPECT_EQ(screen.LayoutWidth, c.layoutWidth);
        EXPECT_EQ(screen.LayoutHeight, c.layoutHeight);
        EXPECT_EQ(layout.TrackRowHeight, c.row);
        EXPECT_EQ(layout.AlbumRowHeight, c.row);
        EXPECT_EQ(layout.SmallFontHeight, c.small);
        EXPECT_EQ(layout.LargeFontHeight, c.large);
        EXPECT_EQ(layout.ThumbSize, c.thumb);
        EXPECT_EQ(layout.CoverSize, c.cover);
    }
}

TEST(Metrics, SidewaysOrientationsSwapTheScreenSize) {
    const struct {
        uint8_t code;
        // Codes 1 and 4 lie sideways, so 480 x 640 is stored as 640 x 480; 0 and 2 keep the order.
        bool swapped;
    } cases[] = {{0, false}, {1, true}, {2, false}, {4, true}};
    for (const auto& c : cases) {
        ScreenMetricsRecord screen;
        SetScreenSize(screen, 480, 640, c.code);
        EXPECT_EQ(screen.StartRotation, c.code);
        EXPECT_EQ(screen.Rotation, c.code);
        EXPECT_EQ(screen.ScreenWidth, c.swapped ? 640 : 480) << int(c.code);
        EXPECT_EQ(screen.ScreenHeight, c.swapped ? 480 : 640) << int(c.code);
    }
}

} // namespace
} // namespace zeplo
