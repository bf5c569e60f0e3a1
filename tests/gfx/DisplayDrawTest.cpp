/*
 * Draws on a 12 by 8 test display and compares the result with values worked out in the tests. The
 * fill tests paint a new display white, select a brush, fill, and scan the grid, so a pixel
 * changed outside the area fails like one missed inside it. The brush must be selected first,
 * because a fill takes its colour from the display. Further tests cover brush selection, fades and
 * clearing.
 */
#include "platform/display/FileFramebuffer.h"
#include "platform/thread/Tick.h"
#include <climits>
#include <gtest/gtest.h>

namespace zeplo {
namespace {

using test::TestDisplay;

// The sides differ so that a rotation which mixes up width and height puts pixels in the wrong
// place.
constexpr int32_t W = 12, H = 8;

void Paint(TestDisplay& screen, uint16_t color) {
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            screen.Pixel(x, y) = color;
        }
    }
}

// The first four numbers go to FillRect unchanged. An expected area of zeros contains no pixel and
// stands for a fill that leaves the picture alone, though the call still returns 1.
struct FillCase {
    const char* Name;
    int32_t X1, Y1, X2, Y2;
    int32_t Left, Top, Right, Bottom; // filled columns Left..Right-1 of rows Top..Bottom-1
};

const FillCase fillCases[] = {
    {"inside", 2, 1, 5, 4, 2, 1, 5, 4},
    {"corners swapped", 5, 4, 2, 1, 2, 1, 5, 4},
    {"top-left outside", -5, -5, 10, 6, 0, 0, 10, 6},
    {"bottom-right outside", 3, 2, W + 5, H + 5, 3, 2, W, H},
    {"far corner on the inclusive bound", 0, 0, W, H, 0, 0, W, H},
    {"neither corner inside", -5, -5, W + 5, H + 5, 0, 0, 0, 0},
    {"empty", 3, 3, 3, 6, 0, 0, 0, 0},
};

TEST(DisplayDraw, FillRectOrdersAndClampsCornersAndBlends) {
    const Brush blue{BrushKind, 0x001F};
    for (const FillCase& c : fillCases) {
        // Opacity 32 replaces the pixel, 15 blends. For white under 0x001F, red becomes (31 * 32 -
        // 31 * 15) >> 5 = 16, green 33, and blue stays 31: 0x843F.
        for (uint8_t opacity : {uint8_t{32}, uint8_t{15}}) {
            TestDisplay screen(W, H);
            Paint(screen, 0xFFFF);
            screen.Screen.SelectBrush(&blue);
            EXPECT_EQ(screen.Screen.FillRect(c.X1, c.Y1, c.X2, c.Y2, opacity), 1);
            const uint16_t filled = opacity == 32 ? uint16_t{0x001F} : BlendRgb565(0xFFFF, 0x001F, opacity);
            for (int32_t y = 0; y < H; ++y) {
                for (int32_t x = 0; x < W; ++x) {
                    const bool inside = x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
                    ASSERT_EQ(screen.Pixel(x, y), inside ? filled : 0xFFFF)
                        << c.Name << " opacity " << int{opacity} << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(DisplayDraw, FillScreenRectRotatesTheCorners) {
    const Brush black{BrushKind, 0};
    // A screen-space rectangle of columns 1..2, rows 0..3 in each orientation.
    struct Case {
        // Corners are edges, not pixels, so DMDO_90 maps (x, y) to (y, H - x) with no further - 1:
        // x from 1 to 3 gives rows 5 and 6. DMDO_270 maps to (W - y, x).
        int32_t Rotation;
        int32_t Left, Top, Right, Bottom; // native
    } cases[] = {{DMDO_0, 1, 0, 3, 4}, {DMDO_90, 0, H - 3, 4, H - 1}, {DMDO_270, W - 4, 1, W, 3}};
    for (const Case& c : cases) {
        TestDisplay screen(W, H);
        Paint(screen, 0xFFFF);
        screen.Screen.SelectBrush(&black);
        EXPECT_EQ(FillScreenRect(&screen.Screen, 1, 0, 3, 4, 32, c.Rotation), 1);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                const bool inside = x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
                ASSERT_EQ(screen.Pixel(x, y), inside ? 0 : 0xFFFF)
                    << "rotation " << c.Rotation << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(FillScreenRect(nullptr, 0, 0, 1, 1, 32, 0), 0);
    // A corner far off screen clamps instead of wrapping round to the other side: (INT_MIN, 0) and
    // (3, 5) become native (0, beyond the bottom) and (5, H - 3), so only the bottom rows fill.
    TestDisplay screen(W, H);
    Paint(screen, 0xFFFF);
    screen.Screen.SelectBrush(&black);
    EXPECT_EQ(FillScreenRect(&screen.Screen, INT_MIN, 0, 3, 5, 32, DMDO_90), 1);
    EXPECT_EQ(screen.Pixel(0, H - 1), 0);
    EXPECT_EQ(screen.Pixel(4, H - 3), 0);
    EXPECT_EQ(screen.Pixel(0, 0), 0xFFFF);
    EXPECT_EQ(screen.Pixel(5, H - 1), 0xFFFF);
}

TEST(DisplayDraw, SelectBrushReturnsThePreviousOne) {
    TestDisplay screen(W, H);
    const Brush first{BrushKind, 1}, second{BrushKind, 2};
    EXPECT_EQ(screen.Screen.SelectBrush(&first), nullptr);
    EXPECT_EQ(screen.Screen.SelectBrush(&second), &first);
    // A null brush is refused: the old selection stays and LastError is set. The error tells this
    // null result from the one for a first selection.
    EXPECT_EQ(screen.Screen.SelectBrush(nullptr), nullptr);
    EXPECT_EQ(screen.Screen.LastError, DisplayErrorNoBrush);
    EXPECT_EQ(screen.Screen.SelectedBrush, &second);
}

TEST(DisplayDraw, FadesPresentTheirFramesAndScaleTheBuffer) {
    const uint16_t color = 0xFFFF;
    struct Case {
        bool In;
        int32_t Step;
        uint32_t Frames;
    } cases[] = {{false, 1, 22}, {false, 3, 8}, {false, 0, 22}, {true, 3, 9}, {true, 6, 5}, {true, 1, 25}};
    for (const Case& c : cases) {
        TestDisplay screen(W, H);
        Paint(screen, color);
        const uint32_t before = screen.Screen.PresentedFrames;
        if (c.In) {
            screen.Screen.FadeIn(c.Step);
        } else {
            screen.Screen.FadeOut(c.Step);
        }
        EXPECT_EQ(screen.Screen.PresentedFrames - before, c.Frames) << c.In << " step " << c.Step;
        // Fading out darkens the darkened picture again each pass; fading in ends on the saved picture.
        uint16_t expected = color;
        if (!c.In) {
            // Step 0 counts as 1. Step 3 passes levels 31, 28, 25 and so on to 10, which makes the
            // 8 frames above.
            for (int32_t level = 31; level > 9; level -= std::max(c.Step, 1)) {
                expected = ScaleRgb565(expected, static_cast<uint32_t>(level));
            }
        }
        EXPECT_EQ(screen.Pixel(W - 1, H - 1), expected);
        // The back buffer and the frame buffer must both hold the final picture.
        EXPECT_EQ(screen.Framebuffer.PixelAt(screen.Framebuffer.Contents(), 0, 0), expected);
    }
}

// Without vsync nothing else paces a fade: each frame waits for the screen's refresh period, 16 ms
// where the frame buffer does not tell it.
TEST(DisplayDraw, FadeFramesArePacedToTheRefresh) {
    TestDisplay screen(W, H);
    const uint32_t start = TickCount();
    screen.Screen.FadeIn(3); // 9 frames
    // Nine frames have eight waits between them, so at least 128 ms. There is no upper limit,
    // since a busy machine may take longer.
    EXPECT_GE(TickCount() - start, 8u * 16u);
}

TEST(DisplayDraw, ClearSetsEveryByte) {
    TestDisplay screen(W, H);
    EXPECT_EQ(screen.Screen.Clear(0x5A), 1);
    for (uint16_t pixel : screen.Back()) {
        ASSERT_EQ(pixel, 0x5A5A);
    }
}

} // namespace
} // namespace zeplo
