/*
 * Draws small numbered pictures onto test screens and into other surfaces, then compares the
 * pixels with an expectation worked out by the test itself. A surface is filled with FillSurface,
 * blitted to a TestDisplay, and the screen is read back through Pixel for one position or Back for
 * the whole buffer. Comparing the untouched area as well as the picture is what exposes clipping
 * and rotation mistakes. Most tests give the screen a known background first, since a blit leaves
 * clipped, keyed-out or fully transparent pixels as they were. The last two tests turn to the
 * surface's own memory: copying, buffer reuse and clearing.
 */
#include "gfx/SurfaceFixtures.h"
#include "platform/display/FileFramebuffer.h"
#include <climits>
#include <gtest/gtest.h>
#include <random>

namespace zeplo {
namespace {

using test::FillSurface;
using test::Numbered;
using test::TestDisplay;

constexpr auto Copy = BlitMode::Copy;
constexpr auto Opacity = BlitMode::BlendOpacity;
constexpr auto ColorKey = BlitMode::BlendColorKey;

// One blit and the rectangle it should leave. A case that draws nothing has Columns and Rows of 0,
// so the inside test below is false for the whole screen.
struct ClipCase {
    const char* Name;
    // A Width or Height of 0 takes the surface's own size. A negative source origin moves the
    // target too: X 2 with SrcX -1 asks for columns -1 to 3, so column -1 is dropped and the four
    // real ones start at x = 3.
    int32_t X, Y, Width, Height, SrcX, SrcY;
    // What must be drawn: Columns x Rows source pixels from (FromX, FromY) at (Left, Top).
    int32_t Left, Top, Columns, Rows, FromX, FromY;
};

// An 8 x 6 screen and a 5 x 4 picture.
const ClipCase clipCases[] = {
    {"whole surface for size 0", 0, 0, 0, 0, 0, 0, 0, 0, 5, 4, 0, 0},
    {"left edge skips columns", -2, 0, 0, 0, 0, 0, 0, 0, 3, 4, 2, 0},
    {"top edge skips rows", 0, -1, 0, 0, 0, 0, 0, 0, 5, 3, 0, 1},
    {"top-left corner", -1, -1, 0, 0, 0, 0, 0, 0, 4, 3, 1, 1},
    {"right edge", 6, 0, 0, 0, 0, 0, 6, 0, 2, 4, 0, 0},
    {"bottom edge", 0, 4, 0, 0, 0, 0, 0, 4, 5, 2, 0, 0},
    {"source rectangle", 1, 1, 2, 2, 3, 2, 1, 1, 2, 2, 3, 2},
    {"rectangle beyond the source", 0, 0, 10, 10, 2, 1, 0, 0, 3, 3, 2, 1},
    {"below the screen", 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"right of the screen", 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"left of the screen", -5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"source origin left of the surface", 2, 0, 0, 0, -1, 0, 3, 0, 4, 4, 0, 0},
    {"source origin right of the surface", 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
};

// Walks the full 8 x 6 screen for each case, so a pixel drawn outside the expected rectangle fails
// just like a missing one.
TEST(SurfaceBlit, ClipsOnEveryEdge) {
    Surface picture;
    FillSurface(picture, 5, 4, Numbered);
    for (const ClipCase& c : clipCases) {
        TestDisplay screen(8, 6);
        ASSERT_EQ(screen.Initialised, 1);
        screen.Screen.Clear(0);
        // The result is 1 even for the cases that are clipped away entirely: having nothing to
        // draw is not a failure.
        EXPECT_EQ(
            picture.BlitToDisplay(&screen.Screen, c.X, c.Y, c.Width, c.Height, c.SrcX, c.SrcY, Copy, 32, 0),
            1)
            << c.Name;
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const bool inside = x >= c.Left && x < c.Left + c.Columns && y >= c.Top && y < c.Top + c.Rows;
                // For "left edge skips columns", screen pixel (0, 0) must hold source pixel (2,
                // 0), which is 0x103. Numbered gives no zero for this picture, so the cleared
                // background cannot pass for a drawn pixel.
                const uint16_t expected = inside ? Numbered(c.FromX + x - c.Left, c.FromY + y - c.Top) : 0;
                ASSERT_EQ(screen.Pixel(x, y), expected) << c.Name << " at " << x << "," << y;
            }
        }
    }
}

// A null display or an empty surface on either side returns 0. An unknown mode is different: the
// call returns 1 and leaves the screen alone.
TEST(SurfaceBlit, MissingTargetsFailAndUnknownModesDrawNothing) {
    TestDisplay screen(4, 4);
    Surface empty;
    Surface picture;
    FillSurface(picture, 2, 2, Numbered);
    EXPECT_EQ(empty.BlitToDisplay(&screen.Screen, 0, 0, 0, 0, 0, 0, Copy, 32, 0), 0);
    EXPECT_EQ(picture.BlitToDisplay(nullptr, 0, 0, 0, 0, 0, 0, Copy, 32, 0), 0);
    EXPECT_EQ(picture.BlitToDisplay2x(nullptr, 0, 0, 0, 0, 0, 0, Copy, 32, 0), 0);
    EXPECT_EQ(empty.DrawSurface(picture, 0, 0, 0, 0, 0, 0, Copy, 32), 0);
    EXPECT_EQ(picture.DrawSurface(empty, 0, 0, 0, 0, 0, 0, Copy, 32), 0);

    // The check below looks for zeros, so the screen must be black before the unknown-mode blits
    // run.
    screen.Screen.Clear(0);
    EXPECT_EQ(picture.BlitToDisplay(&screen.Screen, 0, 0, 0, 0, 0, 0, static_cast<BlitMode>(7), 32, 0), 1);
    EXPECT_EQ(picture.BlitToDisplay2x(&screen.Screen, 0, 0, 0, 0, 0, 0, static_cast<BlitMode>(7), 32, 0), 1);
    for (uint16_t pixel : screen.Back()) {
        ASSERT_EQ(pixel, 0);
    }
}

// With an alpha plane present, the three modes must give the same picture: each pixel is blended
// by its own alpha scaled by the opacity.
TEST(SurfaceBlit, AlphaPlaneWeighsEachPixelWhateverTheMode) {
    // Alpha 31 (a decoded opaque pixel) blends at 31/32; 32 (from scaling) copies; 0 keeps the screen.
    const uint8_t alphas[] = {31, 32, 0, 16};
    Surface picture;
    // The picture is one solid colour. If the colour key were still applied it would match each
    // pixel and leave the screen bare, so the ColorKey rounds prove that the alpha plane takes
    // over.
    FillSurface(
        picture, 4, 1, [](int32_t, int32_t) { return 0xFFFF; },
        [&](int32_t x, int32_t) { return alphas[x]; });
    const BlitMode modes[] = {Copy, Opacity, ColorKey};
    for (BlitMode mode : modes) {
        for (uint8_t opacity : {uint8_t{32}, uint8_t{16}}) {
            TestDisplay screen(4, 1);
            // Neither black nor white, so a skipped pixel, a copied pixel and a blended one can be
            // told apart.
            const uint16_t background = 0x1082;
            for (int32_t x = 0; x < 4; ++x) {
                screen.Pixel(x, 0) = background;
            }
            picture.BlitToDisplay(&screen.Screen, 0, 0, 0, 0, 0, 0, mode, opacity, 0);
            for (int32_t x = 0; x < 4; ++x) {
                // Both factors count in 32nds, so their product is shifted down by 5. Alpha 31 at
                // opacity 16 gives 496 >> 5 = 15, and alpha 32 at opacity 32 stays 32, a plain
                // copy.
                const uint32_t weight = (alphas[x] * opacity) >> 5;
                EXPECT_EQ(screen.Pixel(x, 0), BlendRgb565(background, 0xFFFF, weight))
                    << "mode " << static_cast<uint32_t>(mode) << " opacity " << int{opacity} << " x " << x;
            }
        }
    }
    // Weight 31 falls short of full white and weight 32 reaches it exactly. This pins the
    // difference with literal values, where the loop above relies on BlendRgb565 for its
    // expectation.
    TestDisplay screen(4, 1);
    picture.BlitToDisplay(&screen.Screen, 0, 0, 0, 0, 0, 0, Copy, 32, 0);
    EXPECT_NE(screen.Pixel(0, 0), 0xFFFF);
    EXPECT_EQ(screen.Pixel(1, 0), 0xFFFF);
}

// Without an alpha plane the opacity is the weight for the whole picture, here 10/32. The two
// screen pixels start as different colours, so blending with the wrong one would show.
TEST(SurfaceBlit, OpacityBlendsEveryPixel) {
    Surface picture;
    FillSurface(picture, 2, 1, Numbered);
    TestDisplay screen(2, 1);
    screen.Pixel(0, 0) = 0xF800;
    screen.Pixel(1, 0) = 0x07E0;
    picture.BlitToDisplay(&screen.Screen, 0, 0, 0, 0, 0, 0, Opacity, 10, 0);
    EXPECT_EQ(screen.Pixel(0, 0), BlendRgb565(0xF800, Numbered(0, 0), 10));
    EXPECT_EQ(screen.Pixel(1, 0), BlendRgb565(0x07E0, Numbered(1, 0), 10));
}

// The key is not a fixed colour: it is read from the picture at the source column of the first row
// that survives clipping. Clipping at the top can therefore change which colour is left out, while
// clipping at the left does not.
TEST(SurfaceBlit, ColorKeyIsTheFirstDrawnRowsPixelAtTheSourceColumn) {
    constexpr uint16_t black = 0, grey = 0x8410, white = 0xFFFF, red = 0xF800;
    // Row 0 starts black, row 1 grey.
    const uint16_t rows[3][3] = {{black, white, black}, {grey, black, red}, {black, grey, white}};
    Surface picture;
    FillSurface(picture, 3, 3, [&](int32_t x, int32_t y) { return rows[y][x]; });
    constexpr uint16_t screenColor = 0x0841;
    struct Case {
        // With Y = -1 row 0 is cut, so the key comes from row 1 and is grey. With X = -1 the first
        // visible column is 1, where row 0 is white, yet the key is still black from column 0. The
        // last case adds an opacity of 12, which weakens the pixels that are not keyed out.
        int32_t X, Y;
        uint8_t Opacity;
        uint16_t Key;
    } cases[] = {{0, 0, 32, black}, {0, -1, 32, grey}, {-1, 0, 32, black}, {0, 0, 12, black}};
    for (const Case& c : cases) {
        TestDisplay screen(3, 3);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                screen.Pixel(x, y) = screenColor;
            }
        }
        picture.BlitToDisplay(&screen.Screen, c.X, c.Y, 0, 0, 0, 0, ColorKey, c.Opacity, 0);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                // X and Y are 0 or -1 in these cases, so sx and sy cannot be negative and only the
                // upper bound needs a check. With X = -1, screen column 2 gives sx = 3, past the
                // picture, and keeps the screen colour.
                const int32_t sx = x - c.X, sy = y - c.Y;
                uint16_t expected = screenColor;
                if (sx < 3 && sy < 3 && rows[sy][sx] != c.Key) {
                    expected = BlendRgb565(screenColor, rows[sy][sx], c.Opacity);
                }
                EXPECT_EQ(screen.Pixel(x, y), expected) << c.X << "," << c.Y << " at " << x << "," << y;
            }
        }
    }
}

// Where a logical pixel of a rotated blit lands on the native 2W x 2H... screen.
struct NativePoint {
    int32_t X, Y;
};
// Width and height are those of the native screen, also when the coordinates are rotated. On a 40
// x 24 screen, logical (22, 1) becomes (1, 1) for DMDO_90 and (38, 22) for DMDO_270. Other
// rotations return the point unchanged.
NativePoint Native(int32_t rotation, int32_t width, int32_t height, int32_t x, int32_t y) {
    if (rotation == DMDO_90) {
        return {y, height - 1 - x};
    }
    if (rotation == DMDO_270) {
        return {width - 1 - y, x};
    }
    return {x, y};
}

// Builds the expected native screen pixel by pixel through Native and compares whole buffers, for
// an opaque picture and one with alpha. A wrong direction, a wrong offset or a stray pixel fails
// alike.
TEST(SurfaceBlit, RotationsMapLogicalToNativePixels) {
    constexpr int32_t width = 40, height = 24; // native; the rotated screens are 24 x 40 logical
    Surface opaque, translucent;
    FillSurface(opaque, 3, 35, Numbered);
    // x + y runs from 0 to 35 over the two visible columns, so the remainder takes each weight
    // from 0 (keep the screen) to 32 (copy) at least once.
    FillSurface(translucent, 3, 35, Numbered,
                [](int32_t x, int32_t y) { return static_cast<uint8_t>((x + y) % 33); });
    constexpr uint16_t background = 0x8410;
    for (const Surface* picture : {&opaque, &translucent}) {
        for (int32_t rotation : {DMDO_90, DMDO_270}) {
            TestDisplay screen(width, height);
            for (int32_t i = 0; i < width * height; ++i) {
                screen.Pixel(i % width, i / width) = background;
            }
            // At x = 22 only two of the three columns fit the rotated width of 24.
            picture->BlitToDisplay(&screen.Screen, 22, 1, 0, 0, 0, 0, Copy, 32, rotation);
            std::vector<uint16_t> expected(width * height, background);
            for (int32_t y = 0; y < 35; ++y) {
                for (int32_t x = 0; x < 2; ++x) {
                    const NativePoint at = Native(rotation, width, height, 22 + x, 1 + y);
                    // The alpha plane keeps the picture's stride of 3 although only two columns
                    // are drawn. An opaque picture has no plane to read and counts as weight 32.
                    const uint32_t weight = picture->HasAlpha != 0 ? picture->Alpha[y * 3 + x] : 32;
                    expected[at.Y * width + at.X] = BlendRgb565(background, Numbered(x, y), weight);
                }
            }
            EXPECT_EQ(screen.Back(), expected) << "rotation " << rotation << " alpha " << picture->HasAlpha;
        }
    }
    // A single pixel at (0, 0): column 0 of the last row, or the last column of row 0.
    Surface dot;
    FillSurface(dot, 1, 1, [](int32_t, int32_t) { return 0xFFFF; });
    TestDisplay left(width, height), right(width, height);
    dot.BlitToDisplay(&left.Screen, 0, 0, 0, 0, 0, 0, Copy, 32, DMDO_90);
    dot.BlitToDisplay(&right.Screen, 0, 0, 0, 0, 0, 0, Copy, 32, DMDO_270);
    EXPECT_EQ(left.Pixel(0, height - 1), 0xFFFF);
    EXPECT_EQ(right.Pixel(width - 1, 0), 0xFFFF);
}

// Position and clipping work in half-resolution units, and each picture pixel becomes a 2 x 2
// block. The block has to be formed in logical coordinates before rotation, as the expectation
// does.
TEST(SurfaceBlit, DoubledBlitFillsTwoByTwoBlocksInEveryRotation) {
    constexpr int32_t width = 8, height = 6;
    Surface picture;
    FillSurface(picture, 2, 3, Numbered);
    for (int32_t rotation : {DMDO_0, DMDO_90, DMDO_270}) {
        TestDisplay screen(width, height);
        screen.Screen.Clear(0);
        // Half-resolution position (1, 1); the logical half screen is 4 x 3 or 3 x 4, so in the
        // unrotated case the last picture row is clipped.
        picture.BlitToDisplay2x(&screen.Screen, 1, 1, 0, 0, 0, 0, Copy, 32, rotation);
        const bool rotated = rotation != DMDO_0;
        // Rotation swaps the sides, so the logical half height is 8 / 2 = 4 when rotated and 6 / 2
        // = 3 when not. Starting at row 1, that leaves room for three picture rows or for two.
        const int32_t halfHeight = (rotated ? width : height) >> 1;
        std::vector<uint16_t> expected(width * height, 0);
        for (int32_t y = 0; y < 3 && 1 + y < halfHeight; ++y) {
            for (int32_t x = 0; x < 2; ++x) {
                // Bit 0 of b steps right and bit 1 steps down. Unrotated, picture pixel (0, 0) at
                // half position (1, 1) fills (2, 2), (3, 2), (2, 3) and (3, 3).
                for (int32_t b = 0; b < 4; ++b) {
                    const NativePoint at =
                        Native(rotation, width, height, 2 * (1 + x) + (b & 1), 2 * (1 + y) + (b >> 1));
                    expected[at.Y * width + at.X] = Numbered(x, y);
                }
            }
        }
        EXPECT_EQ(screen.Back(), expected) << "rotation " << rotation;
    }
}

// A doubled pixel is blended once, against the screen pixel at the block's top left, and the
// result is written four times.
TEST(SurfaceBlit, DoubledBlendReadsTheBlocksTopLeftPixel) {
    Surface picture;
    FillSurface(
        picture, 1, 1, [](int32_t, int32_t) { return 0xFFFF; }, [](int32_t, int32_t) { return 16; });
    TestDisplay screen(2, 2);
    screen.Pixel(0, 0) = 0xF800;
    // The other three pixels are blue while the top left is red. Blending each on its own would
    // leave three bluish results instead of four equal ones.
    screen.Pixel(1, 0) = screen.Pixel(0, 1) = screen.Pixel(1, 1) = 0x001F;
    picture.BlitToDisplay2x(&screen.Screen, 0, 0, 0, 0, 0, 0, Copy, 32, 0);
    const uint16_t expected = BlendRgb565(0xF800, 0xFFFF, 16);
    EXPECT_EQ(screen.Back(), (std::vector<uint16_t>{expected, expected, expected, expected}));
}

// Same clipping and alpha rules as on a display, but with another surface as the target. Copy mode
// must still honour the source's alpha plane.
TEST(SurfaceBlit, DrawSurfaceClipsToTheDestinationAndUsesTheSourceAlpha) {
    Surface destination;
    FillSurface(destination, 4, 3, [](int32_t, int32_t) { return 0; });
    Surface source;
    FillSurface(source, 3, 3, Numbered, [](int32_t x, int32_t) { return x == 0 ? 0 : 32; });
    EXPECT_EQ(destination.DrawSurface(source, 2, -1, 0, 0, 0, 0, Copy, 32), 1);
    // Rows 1 and 2 of the source land in rows 0 and 1; column 0 is transparent, column 2 is cut.
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            // Source (sx, sy) lands at (sx + 2, sy - 1), so destination (3, 0) receives source (1,
            // 1), which is 0x202. Column 2 lies under the transparent source column and stays 0.
            const uint16_t expected = (x == 3 && y < 2) ? Numbered(1, y + 1) : 0;
            EXPECT_EQ(destination.Pixels[y * 4 + x], expected) << x << "," << y;
        }
    }
}

// Out-of-range and overflowing arguments are clipped, never drawn or read outside the buffers (the
// sanitizer build checks the memory side).
TEST(SurfaceBlit, ExtremeArgumentsStayInsideTheBuffers) {
    // Mixes the ends of the int32_t range, where adding or negating overflows, with values far
    // outside the buffers and values close to the picture and screen sizes.
    const int32_t values[] = {INT_MIN, -100000, -7, -1, 0, 1, 3, 7, 100000, INT_MAX};
    Surface opaque, translucent, destination;
    FillSurface(opaque, 5, 4, Numbered);
    // Alpha is 32 throughout, so this picture takes the alpha path without mixing colours. The
    // check at the end depends on that, as it recognises only unblended values.
    FillSurface(translucent, 5, 4, Numbered, [](int32_t, int32_t) { return 32; });
    FillSurface(destination, 7, 5, [](int32_t, int32_t) { return 0; });
    TestDisplay screen(9, 6);
    screen.Screen.Clear(0);
    // The fixed seed repeats the same arguments in each run, so a failure can be reproduced.
    std::mt19937 random(3);
    const auto pick = [&] { return values[random() % std::size(values)]; };
    const BlitMode modes[] = {Copy, Opacity, ColorKey};
    for (int i = 0; i < 20000; ++i) {
        const int32_t x = pick(), y = pick(), w = pick(), h = pick(), sx = pick(), sy = pick();
        const Surface& picture = i % 2 == 0 ? opaque : translucent;
        const BlitMode mode = modes[i % 3];
        // Mode and rotation repeat every 9 rounds and the picture every 2, so 18 consecutive
        // rounds cover each combination of the three.
        const int32_t rotation = (i / 3) % 3 == 0 ? DMDO_0 : ((i / 3) % 3 == 1 ? DMDO_90 : DMDO_270);
        ASSERT_EQ(picture.BlitToDisplay(&screen.Screen, x, y, w, h, sx, sy, mode, 32, rotation), 1);
        ASSERT_EQ(picture.BlitToDisplay2x(&screen.Screen, x, y, w, h, sx, sy, mode, 32, rotation), 1);
        ASSERT_EQ(destination.DrawSurface(picture, x, y, w, h, sx, sy, mode, 32), 1);
    }
    // Whatever landed came from the picture.
    for (uint16_t pixel : screen.Back()) {
        // The low byte of a Numbered pixel is its column plus 1 and the high byte its row plus 1.
        // For a 5 x 4 picture these stay within 1 to 5 and 1 to 4, so 0x0405 is valid and 0x0501
        // is not.
        ASSERT_TRUE(pixel == 0 ||
                    ((pixel & 0xFF) >= 1 && (pixel & 0xFF) <= 5 && pixel >> 8 >= 1 && pixel >> 8 <= 4))
            << pixel;
    }
}

// CopyFrom takes the size first and the origin after it, and a size of 0 x 0 copies the whole
// source. Pixels and alpha must be cut by the same rectangle.
TEST(Surface, CopyFromWholeOrRectangleWithAlpha) {
    Surface source;
    FillSurface(source, 4, 3, Numbered, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x + 4 * y); });
    Surface copy;
    ASSERT_EQ(copy.CopyFrom(source, 0, 0, 0, 0), 1);
    ASSERT_EQ(copy.Width, 4);
    ASSERT_EQ(copy.Height, 3);
    EXPECT_EQ(copy.HasAlpha, 1);
    EXPECT_EQ(std::vector<uint16_t>(copy.Pixels, copy.Pixels + 12),
              std::vector<uint16_t>(source.Pixels, source.Pixels + 12));
    EXPECT_EQ(std::vector<uint8_t>(copy.Alpha, copy.Alpha + 12),
              std::vector<uint8_t>(source.Alpha, source.Alpha + 12));

    Surface part;
    ASSERT_EQ(part.CopyFrom(source, 2, 2, 1, 1), 1);
    EXPECT_EQ(part.Width, 2);
    EXPECT_EQ(part.Height, 2);
    EXPECT_EQ(std::vector<uint16_t>(part.Pixels, part.Pixels + 4),
              (std::vector<uint16_t>{Numbered(1, 1), Numbered(2, 1), Numbered(1, 2), Numbered(2, 2)}));
    // Alpha was filled as x + 4y, so the rectangle from (1, 1) to (2, 2) reads 5, 6, 9 and 10.
    EXPECT_EQ(std::vector<uint8_t>(part.Alpha, part.Alpha + 4), (std::vector<uint8_t>{5, 6, 9, 10}));

    // A rectangle reaching outside the source is black and transparent there, never read.
    ASSERT_EQ(part.CopyFrom(source, 2, 2, 3, 2), 1);
    // The source is 4 x 3, so of the 2 x 2 rectangle at (3, 2) only the first pixel exists.
    EXPECT_EQ(std::vector<uint16_t>(part.Pixels, part.Pixels + 4),
              (std::vector<uint16_t>{Numbered(3, 2), 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(part.Alpha, part.Alpha + 4), (std::vector<uint8_t>{11, 0, 0, 0}));

    Surface opaque;
    FillSurface(opaque, 2, 2, Numbered);
    // The target still has an alpha plane from the first copy. Its flag must drop with an opaque
    // source, or the old values would be applied to the new pixels.
    ASSERT_EQ(copy.CopyFrom(opaque, 0, 0, 0, 0), 1);
    EXPECT_EQ(copy.HasAlpha, 0);
    Surface empty;
    EXPECT_EQ(copy.CopyFrom(empty, 0, 0, 0, 0), 0);
}

// Follows one surface through shrinking, growing back, outgrowing its alpha plane and both forms
// of Clear.
TEST(Surface, BuffersOnlyGrowUntilClearedWithFreeing) {
    Surface picture;
    FillSurface(picture, 4, 4, Numbered, [](int32_t, int32_t) { return 3; });
    uint16_t* pixels = picture.Pixels;
    // A smaller size and then the old one again reuse the same memory.
    ASSERT_TRUE(picture.SizePixels(2, 2));
    ASSERT_TRUE(picture.SizePixels(4, 4));
    EXPECT_EQ(picture.Pixels, pixels);
    // The capacity counts bytes: 4 x 4 pixels of 2 bytes each.
    EXPECT_EQ(picture.PixelCapacity, 32u);
    EXPECT_EQ(picture.HasAlpha, 1);
    // Growing beyond the alpha plane leaves no alpha to read past its end.
    ASSERT_TRUE(picture.SizePixels(5, 4));
    // 5 x 4 needs 20 alpha bytes and the plane was sized for 16.
    EXPECT_EQ(picture.HasAlpha, 0);

    // Clear(false) resets size, capacity and alpha flag but keeps the pixel pointer. Emptiness
    // therefore has to be judged by the size; a non-null Pixels proves nothing.
    EXPECT_EQ(picture.Clear(false), 1);
    EXPECT_EQ(picture.Width, 0);
    EXPECT_EQ(picture.PixelCapacity, 0u);
    EXPECT_EQ(picture.HasAlpha, 0);
    EXPECT_NE(picture.Pixels, nullptr);
    EXPECT_EQ(picture.Clear(true), 1);
    EXPECT_EQ(picture.Pixels, nullptr);
    EXPECT_EQ(picture.Alpha, nullptr);
}

} // namespace
} // namespace zeplo
