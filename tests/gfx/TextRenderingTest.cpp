/*
 * Renders text into surfaces with the fonts of the system and checks size, colour and placement of
 * the result. Glyph shapes differ between installed fonts, so the tests compare widths with each
 * other or with TextEngine's own measurement and count inked pixels instead of matching fixed
 * images. RenderText takes its box from the display and its orientation, while RenderTextInBox is
 * given a width and a line limit. Orientation is set outside the display object and so outlives a
 * test, which is why the fixture resets it on both sides. A failed rendering returns 0 and leaves
 * the surface empty.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/Display.h"
#include "gfx/Surface.h"
#include "gfx/TextRendering.h"
#include "platform/files/TempFolder.h"
#include "platform/text/TextEngine.h"

namespace zeplo {
namespace {

// The three channels are equal in each of these colours, so the expectations do not depend on the
// order of red and blue.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;
constexpr uint32_t kNearBlack = 0x0A0A0A;
constexpr uint32_t kLightGrey = 0xC8C8C8;
// White and light grey as the 5-5-5 path leaves them.
constexpr uint16_t kWhite565 = 0xFFDF;
// 0xC8 keeps its top five bits, 25. Red is 25 << 11, green 25 << 6 and blue 25, which add up to
// 0xCE59. Bit 5, the lowest of the six green bits, stays 0.
constexpr uint16_t kLightGrey565 = 0xCE59;

// Gives each test an upright 240 x 320 display; the box widths expected below are derived from
// that size.
class TextRendering : public testing::Test {
protected:
    void SetUp() override {
        display_.Width = 240;
        display_.Height = 320;
        SetDisplayOrientation(DMDO_0);
    }
    void TearDown() override { SetDisplayOrientation(DMDO_0); }

    // Wraps RenderText with weight 400 and defaults for the rest. With boxed set to 1 the box is
    // the display's width plus extra, so -70 leaves 240 - 70 = 170; with 0 the text decides the
    // width.
    int32_t Render(Surface& surface, std::u16string_view text, uint32_t flags, int32_t boxed,
                   int32_t extra = 0, int32_t height = 15, uint32_t fg = kWhite, uint32_t bg = kBlack) {
        return surface.RenderText(&display_, height, 400, fg, text, flags, boxed, extra, bg);
    }
    // Finds the leftmost and rightmost column that differs from the background. Without any ink,
    // first stays at Width and last at -1, so the result is -Width; callers can test for ink with
    // a result above 0.
    static int32_t InkColumns(const Surface& s, uint16_t background, int32_t& first, int32_t& last) {
        first = s.Width;
        last = -1;
        for (int32_t y = 0; y < s.Height; ++y) {
            for (int32_t x = 0; x < s.Width; ++x) {
                if (s.Pixels[y * s.Width + x] != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return last - first + 1;
    }
    // Counts rows that hold at least one pixel other than the background. Gaps between lines or
    // strokes are left out, so this is not the height of the text.
    static int32_t InkedRows(const Surface& s, uint16_t background) {
        int32_t rows = 0;
        for (int32_t y = 0; y < s.Height; ++y) {
            rows += std::any_of(s.Pixels + y * s.Width, s.Pixels + (y + 1) * s.Width,
                                [background](uint16_t p) { return p != background; });
        }
        return rows;
    }

    Display display_;
};

TEST_F(TextRendering, ASingleLineIsAsWideAsItsTextAndOneCellHigh) {
    Surface s;
    ASSERT_EQ(Render(s, u"Abc", 0, 0), 1);
    TextStyle style;
    // Only the height is set. The remaining defaults must agree with what Render passes, or the
    // measured width would be for another face.
    style.CellHeight = 15;
    EXPECT_EQ(s.Width, TextEngine::System()->MeasureLine(u"Abc", style));
    EXPECT_EQ(s.Height, 15);
    EXPECT_EQ(s.HasAlpha, 0);
    // The first pixel is the background, which the colour-key blit then leaves out.
    EXPECT_EQ(s.Pixels[0], 0);
    // At least one pixel must reach the full text colour. Finding only paler shades would mean
    // that the colour was weakened on the way.
    EXPECT_TRUE(std::find(s.Pixels, s.Pixels + s.Width * s.Height, kWhite565) !=
                s.Pixels + s.Width * s.Height);
}

TEST_F(TextRendering, UnboxedTextWithALineBreakStaysOneLineHigh) {
    Surface broken, joined;
    ASSERT_EQ(Render(broken, u"first\nsecond", 0, 0), 1);
    ASSERT_EQ(Render(joined, u"first second", DT_SINGLELINE, 0), 1);
    EXPECT_EQ(broken.Height, 15);
    // Equal widths show that the line break takes up the room of a space instead of ending the
    // line or vanishing.
    EXPECT_EQ(broken.Width, joined.Width);
    // A fixed buffer's text ends at its zero.
    Surface buffer;
    // The view is 17 units long: 12 of text, the zero and 4 of leftovers. Rendering must stop at
    // the zero, not at the view's length.
    ASSERT_EQ(Render(buffer, std::u16string_view(u"first second\0junk", 17), DT_SINGLELINE, 0), 1);
    EXPECT_EQ(buffer.Width, joined.Width);
}

// Colours are reduced to five bits per channel before they are stored, and blended glyph edges
// must obey this as much as plain text and background do.
TEST_F(TextRendering, GreenLowBitIsAlwaysClearAndColoursComeThroughFiveFiveFive) {
    Surface s;
    ASSERT_EQ(Render(s, u"Album & Artist", 0, 0, 0, 26, kNearBlack, kLightGrey), 1);
    EXPECT_EQ(s.Pixels[0], kLightGrey565);
    for (int32_t i = 0; i < s.Width * s.Height; ++i) {
        // 0x20 is the lowest of the six green bits in a 5-6-5 pixel, the one a five-bit green
        // cannot set.
        ASSERT_EQ(s.Pixels[i] & 0x20, 0) << i;
    }
    // The near-black text colour: 0x0A >> 3 = 1 in each channel gives 0x0800 + 0x0040 + 0x0001.
    EXPECT_TRUE(std::find(s.Pixels, s.Pixels + s.Width * s.Height, 0x0841) != s.Pixels + s.Width * s.Height);
}

TEST_F(TextRendering, TheAmpersandIsDrawnNotTakenAsAPrefix) {
    Surface withAmpersand, without;
    ASSERT_EQ(Render(withAmpersand, u"Simon & Garfunkel", DT_SINGLELINE, 0), 1);
    // Both spaces are kept here, so the difference in width comes from the ampersand alone.
    ASSERT_EQ(Render(without, u"Simon  Garfunkel", DT_SINGLELINE, 0), 1);
    EXPECT_GT(withAmpersand.Width, without.Width);
    // Taken as a prefix, a lone "&" would draw nothing at all.
    Surface single;
    ASSERT_EQ(Render(single, u"&", DT_SINGLELINE, 0), 1);
    int32_t first = 0, last = 0;
    EXPECT_GT(InkColumns(single, 0, first, last), 0);
}

// A box fixes the width even for short text, and the height follows from the number of lines, 15
// pixels each.
TEST_F(TextRendering, BoxedWrappingGrowsOneLineAtATimeAndKeepsTheBoxWidth) {
    const std::u16string text = u"The quick brown fox jumps over the lazy dog and keeps running far away";
    Surface one, many;
    ASSERT_EQ(Render(one, u"Short", DT_CENTER | DT_WORDBREAK, 1, -70), 1);
    EXPECT_EQ(one.Width, 170);
    EXPECT_EQ(one.Height, 15);
    ASSERT_EQ(Render(many, text, DT_CENTER | DT_WORDBREAK, 1, -70), 1);
    EXPECT_EQ(many.Width, 170);
    // Three lines or more. The exact number depends on the installed font, so only a minimum and
    // the multiple of 15 are checked.
    EXPECT_GE(many.Height, 45);
    EXPECT_EQ(many.Height % 15, 0);
}

TEST_F(TextRendering, CentringSplitsTheMarginAndLeftAlignmentDoesNot) {
    Surface centred, left;
    ASSERT_EQ(Render(centred, u"Middle", DT_CENTER | DT_WORDBREAK, 1), 1);
    ASSERT_EQ(Render(left, u"Middle", DT_WORDBREAK, 1), 1);
    int32_t first = 0, last = 0;
    InkColumns(centred, 0, first, last);
    // Compares the free columns on the left with those on the right. The tolerance of 3 allows for
    // an odd remainder and for the blank space glyphs carry at their sides.
    EXPECT_NEAR(first, centred.Width - 1 - last, 3);
    InkColumns(left, 0, first, last);
    EXPECT_LE(first, 2);
}

// The display keeps its native 240 x 320 and only the orientation changes. The renderer must then
// wrap at 320 - 20 = 300 instead of 240 - 20 = 220, which takes fewer lines.
TEST_F(TextRendering, ARotatedScreenWrapsAtItsUserFacingWidth) {
    const std::u16string text = u"Several words that will need more than one line on a narrow screen";
    Surface upright, turned;
    ASSERT_EQ(Render(upright, text, DT_WORDBREAK, 1, -20), 1);
    for (int32_t code : {DMDO_90, DMDO_270}) {
        SetDisplayOrientation(code);
        ASSERT_EQ(Render(turned, text, DT_WORDBREAK, 1, -20), 1);
        EXPECT_EQ(turned.Width, 300);
        EXPECT_LT(turned.Height, upright.Height);
    }
    EXPECT_EQ(upright.Width, 220);
}

// The box is three lines high and too narrow for the eight words to fit in them, so the height
// must stop at 45 instead of growing with the text.
TEST_F(TextRendering, TextPastTheBottomOfTheBoxIsCutAtTheBox) {
    display_.Width = 60;
    display_.Height = 45;
    Surface s;
    ASSERT_EQ(Render(s, u"one two three four five six seven eight", DT_WORDBREAK, 1), 1);
    EXPECT_EQ(s.Height, 45);
}

// Needs fonts for these scripts on the system. Width alone proves little, since blank glyphs have
// one too, so the inked rows are counted as well.
TEST_F(TextRendering, OtherScriptsRenderThroughFallbackFaces) {
    for (std::u16string_view text :
         {std::u16string_view(u"Кино — Группа крови"), std::u16string_view(u"宇多田ヒカル"),
          std::u16string_view(u"周杰倫"), std::u16string_view(u"فيروز"), std::u16string_view(u"עומר אדם")}) {
        Surface s;
        ASSERT_EQ(Render(s, text, 0, 0), 1);
        EXPECT_GT(s.Width, 0);
        EXPECT_GT(InkedRows(s, 0), 5);
    }
}

// Equal pointers show that the second rendering reused the memory of the first instead of
// allocating again.
TEST_F(TextRendering, RerenderingASimilarTextKeepsTheBuffer) {
    Surface s;
    ASSERT_EQ(Render(s, u"12:34", 0, 0), 1);
    const uint16_t* buffer = s.Pixels;
    ASSERT_EQ(Render(s, u"12:33", 0, 0), 1);
    EXPECT_EQ(s.Pixels, buffer);
}

// The interface thread and the file-list worker render at the same time, into their own Surfaces.
TEST_F(TextRendering, TwoThreadsRenderingAtOnceGetTheSamePictures) {
    const std::u16string texts[] = {u"Artist — Album (Deluxe)", u"宇多田ヒカル", u"Кино", u"עומר אדם"};
    // The reference pictures are made before the second thread starts, so nothing can disturb
    // them.
    std::vector<std::vector<uint16_t>> expected;
    for (const auto& text : texts) {
        Surface s;
        ASSERT_EQ(Render(s, text, DT_WORDBREAK, 1, -100, 26), 1);
        expected.emplace_back(s.Pixels, s.Pixels + s.Width * s.Height);
    }
    // Both threads count here, so it has to be atomic. The workers only count and the main thread
    // does the checking after the join.
    std::atomic<int32_t> mismatches = 0;
    const auto work = [&](int32_t first) {
        // Each worker keeps one surface for its 200 rounds, so pixels left over from a longer text
        // would show up as a mismatch too.
        Surface s;
        for (int32_t i = 0; i < 200; ++i) {
            // The workers start one text apart, which makes them likely to render different texts
            // at the same moment.
            const int32_t k = (first + i) % 4;
            if (Render(s, texts[k], DT_WORDBREAK, 1, -100, 26) != 1 ||
                !std::equal(expected[k].begin(), expected[k].end(), s.Pixels)) {
                ++mismatches;
            }
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    EXPECT_EQ(mismatches, 0);
}

// Rows and titles: never wider than their box nor more lines than allowed, whatever the text.
TEST_F(TextRendering, TextInABoxStaysInsideIt) {
    const std::u16string longText =
        u"Harbour Lights - Small Hours of a Night That Never Seems to End (Remastered)";
    // A MaxLines of 0 goes with text that is not wrapped. Centred text keeps the full box width of
    // 150, as its margins belong to the picture; otherwise the surface shrinks to the text.
    struct Case {
        std::u16string_view Text;
        uint32_t Flags;
        int32_t MaxLines;
        int32_t Width;  // expected; -1: narrower than the box
        int32_t Height; // expected
    };
    TextStyle style;
    style.CellHeight = 15;
    const Case cases[] = {
        {u"Short", DT_END_ELLIPSIS, 0, TextEngine::System()->MeasureLine(u"Short", style), 15},
        {longText, DT_END_ELLIPSIS, 0, -1, 15},
        {longText, DT_WORDBREAK | DT_END_ELLIPSIS, 2, -1, 30},
        {longText, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS, 3, 150, 45},
        {longText, DT_WORDBREAK | DT_PATH_ELLIPSIS, 2, -1, 30},
        {u"Short", DT_CENTER | DT_WORDBREAK, 3, 150, 15},
    };
    for (const Case& c : cases) {
        Surface s;
        ASSERT_EQ(s.RenderTextInBox(15, 400, kWhite, c.Text, c.Flags, 150, c.MaxLines, kBlack), 1);
        if (c.Width < 0) {
            EXPECT_LE(s.Width, 150) << c.Flags;
            // A cut text should still fill most of its box. Without this lower bound, a result
            // holding little more than the ellipsis would pass.
            EXPECT_GT(s.Width, 100) << c.Flags;
        } else {
            EXPECT_EQ(s.Width, c.Width) << c.Flags;
        }
        EXPECT_EQ(s.Height, c.Height) << c.Flags;
    }
    // The two cuts keep different ends of the text.
    Surface start, end;
    ASSERT_EQ(start.RenderTextInBox(15, 400, kWhite, longText, DT_PATH_ELLIPSIS, 150, 1, kBlack), 1);
    ASSERT_EQ(end.RenderTextInBox(15, 400, kWhite, longText, DT_END_ELLIPSIS, 150, 1, kBlack), 1);
    // The widths are compared first, so the pixels are looked at only when both pictures have the
    // same size.
    EXPECT_FALSE(start.Width == end.Width &&
                 std::equal(start.Pixels, start.Pixels + start.Width * 15, end.Pixels));
    // A box of width 0 fails, and the surface loses the picture it held from the call above.
    EXPECT_EQ(start.RenderTextInBox(15, 400, kWhite, longText, DT_END_ELLIPSIS, 0, 1, kBlack), 0);
    EXPECT_EQ(start.Width, 0);
}

// The surface gets a picture first, so an empty size afterwards is the work of the failed call and
// not just the initial state.
TEST_F(TextRendering, FailureLeavesTheSurfaceEmpty) {
    Surface s;
    ASSERT_EQ(Render(s, u"Before", 0, 0), 1);
    EXPECT_EQ(s.RenderText(&display_, 0, 400, kWhite, u"No height", 0, 0, 0, kBlack), 0);
    EXPECT_EQ(s.Width, 0);
    EXPECT_EQ(s.Height, 0);
    EXPECT_EQ(s.RenderText(nullptr, 15, 400, kWhite, u"No display", 0, 1, 0, kBlack), 0);
    EXPECT_EQ(Render(s, u"", 0, 0), 0);
    // 240 - 240 leaves a box without any width.
    EXPECT_EQ(Render(s, u"Too narrow", DT_WORDBREAK, 1, -240), 0);
    EXPECT_EQ(s.Width, 0);
}

// Without any font installed the renderer reports failure and the program carries on. It needs a
// process of its own: the system's fonts are looked up once per process.
TEST(TextRenderingWithoutFonts, ReturnsZeroAndTheProgramGoesOn) {
    // This style starts the test program again for the child instead of only forking, so the child
    // has not looked up any fonts before it sets its own configuration.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test::TempFolder temp;
    const std::filesystem::path folder = temp.Native();
    const std::string config = (folder / "fonts.conf").string();
    // The font folder named here is not created, so the lookup finds nothing, and the cache folder
    // keeps the result apart from the system's. The stream is a temporary, so the file is closed
    // and complete when this statement ends.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (folder / "none").string()
                          << "</dir><cachedir>" << (folder / "cache").string()
                          << "</cachedir></fontconfig>\n";
    // The child reports through its exit code: 0 only if both the unboxed and the boxed rendering
    // failed and the surface is still empty. Reaching the exit at all shows that missing fonts do
    // not bring the process down.
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", config.c_str(), 1);
            Display display;
            display.Width = 240;
            display.Height = 320;
            Surface s;
            const bool failed =
                s.RenderText(&display, 15, 400, kWhite, u"Title", 0, 0, 0, kBlack) == 0 &&
                s.RenderText(&display, 15, 700, kWhite, u"Title", DT_WORDBREAK, 1, 0, kBlack) == 0;
            // The child ran the test afresh with a folder of its own, and exit skips its destructor.
            std::filesystem::remove_all(folder);
            std::exit(failed && s.Width == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zeplo
