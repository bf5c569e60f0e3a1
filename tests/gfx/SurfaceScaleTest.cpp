/*
 * Checks the operations that derive one picture from another: resizing, a fading reflection, a
 * slanted card, and fitting a size into a box. Each picture operation writes its result into the
 * surface it is called on and reads the source passed to it. The expected values repeat the
 * integer arithmetic, with 8 fractional bits for resizing and slanted edges, because truncation
 * decides which row or column is picked. Sources are filled with Numbered where the origin of a
 * pixel matters and with plain white where only the outline does.
 */
#include "gfx/SurfaceFixtures.h"
#include <climits>
#include <gtest/gtest.h>
#include <set>

namespace zeplo {
namespace {

using test::FillSurface;
using test::Numbered;

// Resizing picks the nearest earlier source pixel and does no smoothing, so each result pixel must
// equal one source pixel exactly, in colour and in alpha.
TEST(SurfaceScale, ResizeRepeatsAndDropsSourcePixels) {
    Surface bar;
    // 240 columns fit the low byte of Numbered, so column and row remain separate in each pixel.
    FillSurface(bar, 240, 50, Numbered, [](int32_t x, int32_t) { return static_cast<uint8_t>(x % 33); });
    Surface wide;
    ASSERT_EQ(wide.Resize(bar, 480, 43), 1);
    ASSERT_EQ(wide.Width, 480);
    ASSERT_EQ(wide.Height, 43);
    EXPECT_EQ(wide.HasAlpha, 1);
    std::set<int32_t> rowsKept;
    for (int32_t i = 0; i < 43; ++i) {
        // The step is 12800 / 43 = 297, a little over one row. Target row 6 gives 1782 >> 8 = 6
        // and row 7 gives 2079 >> 8 = 8, so source row 7 is dropped. The last target row, 42,
        // reads row 48.
        const int32_t sourceRow = (i * ((50 << 8) / 43)) >> 8;
        rowsKept.insert(sourceRow);
        for (int32_t j = 0; j < 480; ++j) {
            ASSERT_EQ(wide.Pixels[i * 480 + j], Numbered(j / 2, sourceRow)) << j << "," << i;
            ASSERT_EQ(wide.Alpha[i * 480 + j], (j / 2) % 33);
        }
    }
    EXPECT_EQ(rowsKept.size(), 43u); // 7 of the 50 rows dropped, none repeated
    EXPECT_EQ(*rowsKept.begin(), 0);

    Surface same;
    Surface opaque;
    FillSurface(opaque, 7, 5, Numbered);
    // A size of 0 x 0 keeps the source's own size, which makes Resize a plain copy.
    ASSERT_EQ(same.Resize(opaque, 0, 0), 1);
    EXPECT_EQ(same.HasAlpha, 0);
    EXPECT_EQ(std::vector<uint16_t>(same.Pixels, same.Pixels + 35),
              std::vector<uint16_t>(opaque.Pixels, opaque.Pixels + 35));

    Surface empty;
    EXPECT_EQ(same.Resize(empty, 10, 10), 0);
    // Emptied but holding its buffer, as a picture that failed to load again: still nothing to copy.
    Surface emptied;
    FillSurface(emptied, 4, 4, Numbered);
    emptied.Clear(false);
    EXPECT_EQ(same.Resize(emptied, 10, 10), 0);
    EXPECT_EQ(same.MakeReflection(emptied, 0), 0);
}

// Row k of the reflection shows source row height - 1 - k. The alpha starts at 22 of 32 and falls
// by 18 over the full height, except that the last row is forced to 0.
TEST(SurfaceScale, ReflectionMirrorsTheBottomRowsWithAFadingRamp) {
    Surface picture;
    FillSurface(picture, 3, 100, Numbered);
    Surface reflection;
    ASSERT_EQ(reflection.MakeReflection(picture, 0), 1);
    ASSERT_EQ(reflection.Width, 3);
    // A requested height of 0 means a third of the source, 100 / 3 = 33.
    ASSERT_EQ(reflection.Height, 33);
    EXPECT_EQ(reflection.HasAlpha, 1);
    for (int32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(reflection.Pixels[k * 3 + 1], Numbered(1, 99 - k));
    }
    EXPECT_EQ(reflection.Alpha[0], 22);
    EXPECT_EQ(reflection.Alpha[32 * 3], 0);

    // 30 rows: 22 - 0.6 k truncated, then a transparent last row.
    ASSERT_EQ(reflection.MakeReflection(picture, 30), 1);
    // The step is 18 / 30 = 0.6: row 1 is 21.4 and becomes 21, row 28 is 5.2 and becomes 5. Row 29
    // would come to 4 but is the last row, so it is 0.
    const uint8_t ramp[] = {22, 21, 20, 20, 19, 19, 18, 17, 17, 16, 16, 15, 14, 14, 13,
                            13, 12, 11, 11, 10, 10, 9,  8,  8,  7,  7,  6,  5,  5,  0};
    for (int32_t k = 0; k < 30; ++k) {
        EXPECT_EQ(reflection.Alpha[k * 3 + 2], ramp[k]) << "row " << k;
    }

    // A single row is both first and last, and the rule for the last row wins.
    ASSERT_EQ(reflection.MakeReflection(picture, 1), 1);
    EXPECT_EQ(reflection.Height, 1);
    EXPECT_EQ(std::vector<uint8_t>(reflection.Alpha, reflection.Alpha + 3), (std::vector<uint8_t>{0, 0, 0}));

    // Taller than its source: the rows with nothing to mirror are transparent.
    Surface small;
    FillSurface(small, 1, 2, Numbered);
    ASSERT_EQ(reflection.MakeReflection(small, 5), 1);
    // The picture is one pixel wide, so index 1 is row 1, which mirrors the source's top row. Rows
    // 2 to 4 have no source row left.
    EXPECT_EQ(reflection.Pixels[1], Numbered(0, 0));
    EXPECT_EQ(std::vector<uint8_t>(reflection.Alpha + 2, reflection.Alpha + 5),
              (std::vector<uint8_t>{0, 0, 0}));
}

// The y of the first and third corner applies at column 0 and that of the second and fourth at the
// far side. Both edges then move by a truncated 8-bit fixed-point step per column.
TEST(SurfaceScale, TrapezoidEdgesFollowTruncatedSteps) {
    Surface picture;
    FillSurface(picture, 200, 256, [](int32_t, int32_t) { return 0xFFFF; });
    Surface card;
    ASSERT_EQ(card.MakeTrapezoid(picture, {200, 0}, {0, 8}, {200, 255}, {0, 247}, 0, false), 1);
    ASSERT_EQ(card.Width, 200);
    ASSERT_EQ(card.Height, 255);
    EXPECT_EQ(card.HasAlpha, 0);
    const auto column = [&](int32_t c) {
        int32_t top = -1, bottom = -1;
        // The bottom edge is inclusive, so the picture's last row is 255 while Height is 255. The
        // scan has to go one row past Height to find it.
        for (int32_t row = 0; row < card.Height + 1; ++row) {
            if (card.Pixels[row * 200 + c] != 0) {
                top = top < 0 ? row : top;
                bottom = row;
            }
        }
        return std::pair{top, bottom};
    };
    EXPECT_EQ(column(0), (std::pair{0, 255}));
    // The top is 1990 >> 8 = 7. The bottom moves by -1990 >> 8 = -8, since the shift rounds down,
    // and ends at 247.
    EXPECT_EQ(column(199), (std::pair{7, 247}));
    // Step (8 << 8) / 200 = 10: column 100 is 1000 >> 8 = 3 rows down, the bottom 3 rows up... rounded
    // down from -1000 >> 8 = -4.
    EXPECT_EQ(column(100), (std::pair{3, 251}));

    // With a reflection: a transparent background, opaque picture, and a mirrored fade below.
    Surface source;
    FillSurface(source, 4, 8, Numbered);
    ASSERT_EQ(card.MakeTrapezoid(source, {4, 0}, {0, 0}, {4, 7}, {0, 7}, 0xFF, true), 1);
    ASSERT_EQ(card.Width, 4);
    ASSERT_EQ(card.Height, 7 + 2);
    EXPECT_EQ(card.HasAlpha, 1);
    EXPECT_EQ(card.Pixels[0], Numbered(0, 0));
    EXPECT_EQ(card.Alpha[0], 32);
    EXPECT_EQ(card.Pixels[8 * 4 + 1], card.Pixels[7 * 4 + 1]); // row bottom + 1 takes row bottom
    EXPECT_EQ(card.Alpha[8 * 4 + 1], 22);
    EXPECT_EQ(card.Alpha[9 * 4 + 1], 13); // 22 - 1 x 18 / 2

    // Without the reflection the background is the fill byte.
    ASSERT_EQ(card.MakeTrapezoid(source, {4, 2}, {0, 0}, {4, 5}, {0, 7}, 0xFF, false), 1);
    // Here column 0 starts at row 2, so pixel (0, 0) is background. The fill byte 0xFF is repeated
    // in both halves of the pixel.
    EXPECT_EQ(card.Pixels[0], 0xFFFF);

    // The top corners span 4 columns and the bottom ones 3. Edges of different width are refused.
    EXPECT_EQ(card.MakeTrapezoid(source, {4, 0}, {0, 0}, {3, 7}, {0, 7}, 0, false), 0);
    // Corners far outside any picture are refused or clipped, never walked row by row.
    EXPECT_EQ(card.MakeTrapezoid(source, {4, 0}, {0, 0}, {4, INT_MAX}, {0, 7}, 0, true), 0);
    EXPECT_EQ(card.MakeTrapezoid(source, {INT_MAX, 0}, {0, 0}, {INT_MAX, 7}, {0, 7}, 0, false), 0);
    // A top corner far above the card is clipped and the call succeeds, unlike the bottom corner
    // far below it two calls earlier, which is refused.
    ASSERT_EQ(card.MakeTrapezoid(source, {4, INT_MIN}, {0, 0}, {4, 7}, {0, 7}, 0, true), 1);
    EXPECT_EQ(card.Height, 7 + 2);
    EXPECT_EQ(card.Alpha[4 * 7], 32); // column 0 reaches the bottom row
    Surface empty;
    EXPECT_EQ(card.MakeTrapezoid(empty, {4, 0}, {0, 0}, {4, 7}, {0, 7}, 0, false), 0);
}

// FitSize changes width and height in place, scales small pictures up as well as large ones down,
// and truncates: 600 x 400 in a box of 200 gives 400 x 200 / 600 = 133. A width of 0 has no ratio,
// so the size is left as it is.
TEST(SurfaceScale, FitSizeKeepsTheAspectRatioInsideTheBox) {
    struct Case {
        int32_t BoxWidth, BoxHeight, Width, Height, FitWidth, FitHeight;
    } cases[] = {
        {240, 240, 640, 480, 240, 180}, {240, 240, 480, 640, 180, 240},   {200, 200, 600, 400, 200, 133},
        {200, 200, 100, 50, 200, 100},  {480, 480, 1500, 1500, 480, 480}, {200, 200, 300, 200, 200, 133},
        {200, 200, 0, 50, 0, 50},
    };
    for (const Case& c : cases) {
        int32_t width = c.Width, height = c.Height;
        FitSize(c.BoxWidth, c.BoxHeight, width, height);
        EXPECT_EQ(width, c.FitWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(height, c.FitHeight) << c.Width << "x" << c.Height;
    }
}

} // namespace
} // namespace zeplo
