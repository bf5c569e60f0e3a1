#include "library/ListPicture.h"

#include "gfx/SurfaceFixtures.h"
#include "platform/display/FileFramebuffer.h"
#include "support/FailingAllocation.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeplo {
namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 2000;
constexpr int32_t kWindow = 200;

// A picture's fixed content: a small numbered block every 37 rows, drawn in band coordinates, so a
// band painted at the wrong offset shows.
void PaintMarksAt(Surface& band, int32_t bandTop) {
    Surface mark;
    test::FillSurface(mark, 5, 3,
                      [](int32_t x, int32_t y) { return static_cast<uint16_t>(0xF800 + x + 8 * y); });
    for (int32_t y = 0; y < kHeight; y += 37) {
        band.DrawSurface(mark, (y / 37) % (kWidth - 5), y - bandTop, 0, 0, 0, 0, BlitMode::Copy, 32);
    }
}

void PaintMarks(ListBand& band) {
    PaintMarksAt(band.Pixels, band.Top);
}

// A background of distinct rows and columns, smaller than the picture so that stretching shows.
void MakeBackground(Surface& background) {
    test::FillSurface(background, 7, 13, test::Numbered);
}

// The picture as one tall Surface, as it would be without the band cache.
void MakeReference(Surface& full, const Surface& background) {
    full.Resize(background, kWidth, kHeight);
    PaintMarksAt(full, 0);
}

std::vector<uint16_t> Pixels(const Surface& s) {
    return {s.Pixels, s.Pixels + static_cast<size_t>(s.Width) * s.Height};
}

TEST(ListPicture, CopiesMatchOneTallPictureAtEveryOffset) {
    Surface background, full;
    MakeBackground(background);
    MakeReference(full, background);
    ListPicture picture;
    picture.Reset(kWidth, kHeight, 0, kWindow, &background, PaintMarks);
    EXPECT_EQ(picture.Width(), kWidth);
    EXPECT_EQ(picture.Height(), kHeight);
    // Down, back to the top (the first bands have been reused meanwhile) and past both ends.
    for (int32_t y : {0, 1, 127, 128, 129, 700, 1800, 1990, 0, 300, -50, 1900, 2100}) {
        Surface got, want;
        ASSERT_EQ(picture.CopyTo(got, kWidth, kWindow, 0, y), 1);
        ASSERT_EQ(want.CopyFrom(full, kWidth, kWindow, 0, y), 1);
        ASSERT_EQ(Pixels(got), Pixels(want)) << "at " << y;
        EXPECT_LE(picture.CachedBands(), picture.Capacity());
    }
    // A copy narrower than the picture and offset sideways.
    Surface got, want;
    ASSERT_EQ(picture.CopyTo(got, 9, 50, 4, 333), 1);
    ASSERT_EQ(want.CopyFrom(full, 9, 50, 4, 333), 1);
    EXPECT_EQ(Pixels(got), Pixels(want));
}

TEST(ListPicture, DrawsTheVisibleWindowAsTheTallPictureWould) {
    Surface background, full;
    MakeBackground(background);
    MakeReference(full, background);
    ListPicture picture;
    picture.Reset(kWidth, kHeight, 0, kWindow, &background, PaintMarks);
    for (int32_t y : {0, -20, -333, -1900, 40}) {
        test::TestDisplay got(kWidth, kWindow), want(kWidth, kWindow);
        ASSERT_EQ(got.Initialised, 1);
        got.Screen.Clear(0);
        want.Screen.Clear(0);
        ASSERT_EQ(picture.BlitToDisplay(&got.Screen, 0, y, 0, 0, 0, 0, BlitMode::Copy, 32, 0), 1);
        full.BlitToDisplay(&want.Screen, 0, y, 0, 0, 0, 0, BlitMode::Copy, 32, 0);
        ASSERT_EQ(got.Back(), want.Back()) << "at " << y;
    }
    // One row drawn again from a source rectangle, keyed, as a held row is; and a piece off the
    // screen's bottom edge.
    const struct {
        int32_t X, Y, Width, Height, SrcX, SrcY;
    } pieces[] = {{0, 40, 0, 28, 0, 250}, {3, 150, 9, 100, 2, 1100}, {0, -10, 16, 30, 0, 126}};
    for (const auto& p : pieces) {
        test::TestDisplay got(kWidth, kWindow), want(kWidth, kWindow);
        got.Screen.Clear(0);
        want.Screen.Clear(0);
        ASSERT_EQ(picture.BlitToDisplay(&got.Screen, p.X, p.Y, p.Width, p.Height, p.SrcX, p.SrcY,
                                        BlitMode::BlendColorKey, 32, 0),
                  1);
        full.BlitToDisplay(&want.Screen, p.X, p.Y, p.Width, p.Height, p.SrcX, p.SrcY, BlitMode::BlendColorKey,
                           32, 0);
        ASSERT_EQ(got.Back(), want.Back()) << "piece from " << p.SrcY;
    }
    ListPicture empty;
    test::TestDisplay screen(kWidth, kWindow);
    EXPECT_EQ(empty.BlitToDisplay(&screen.Screen, 0, 0, 0, 0, 0, 0, BlitMode::Copy, 32, 0), 0);
}

// A band that cannot be made at the end of memory leaves that frame undrawn; the next frame is whole.
TEST(ListPicture, OutOfMemoryAFrameGoesWithoutItsBandAndTheNextIsWhole) {
    Surface background, full;
    MakeBackground(background);
    MakeReference(full, background);
    ListPicture picture;
    picture.Reset(kWidth, kHeight, 0, kWindow, &background, PaintMarks);
    test::TestDisplay got(kWidth, kWindow), want(kWidth, kWindow);
    {
        const test::FailingAllocations outOfMemory;
        EXPECT_EQ(picture.BlitToDisplay(&got.Screen, 0, -500, 0, 0, 0, 0, BlitMode::Copy, 32, 0), 0);
    }
    EXPECT_EQ(picture.CachedBands(), 0);
    ASSERT_EQ(picture.BlitToDisplay(&got.Screen, 0, -500, 0, 0, 0, 0, BlitMode::Copy, 32, 0), 1);
    full.BlitToDisplay(&want.Screen, 0, -500, 0, 0, 0, 0, BlitMode::Copy, 32, 0);
    EXPECT_EQ(got.Back(), want.Back());
}

TEST(ListPicture, AFiftyThousandRowListHoldsAFewScreensOfPixels) {
    const int32_t width = 480;
    const int32_t height = 50000 * 56 + 2 * 640;
    ListPicture picture;
    picture.Reset(width, height, 0, 640, nullptr, nullptr);
    Surface window;
    for (int32_t y = 0; y < height; y += 1280) {
        ASSERT_EQ(picture.CopyTo(window, width, 640, 0, y), 1);
    }
    EXPECT_LE(picture.CachedBands(), picture.Capacity());
    EXPECT_LE(int64_t{picture.Capacity()} * ListPicture::BandHeight * width * 2, 4 << 20);
}

// Deferred rows: 60 rows of 20 pixels from row 100, each label a solid block keyed on black.
constexpr DeferredRows kRows{60, 100, 20, 3};

bool SolidLabel(int32_t row, Surface& label) {
    test::FillSurface(label, 6, 8,
                      [row](int32_t x, int32_t) { return static_cast<uint16_t>(x == 0 ? 0 : 0x1000 + row); });
    return true;
}

TEST(ListPicture, DeferredRowsShowTheBackgroundUntilTheWorkerDrawsThemNearestFirst) {
    Surface background, plain, labelled;
    MakeBackground(background);
    MakeReference(plain, background);
    MakeReference(labelled, background);
    Surface label;
    for (int32_t row = 0; row < kRows.Count; ++row) {
        SolidLabel(row, label);
        const int32_t top = kRows.FirstTop + row * kRows.RowHeight;
        labelled.DrawSurface(label, kRows.LabelX, top + ((kRows.RowHeight >> 1) - label.Height) / 2, 0, 0, 0,
                             0, BlitMode::BlendColorKey, 32);
    }
    ListPicture picture;
    int wanted = 0;
    picture.Reset(kWidth, kHeight, 0, kWindow, &background, PaintMarks, kRows);
    picture.SetRowsWanted([&wanted] { ++wanted; });

    test::TestDisplay screen(kWidth, kWindow);
    picture.BlitToDisplay(&screen.Screen, 0, -500, 0, 0, 0, 0, BlitMode::Copy, 32, 0);
    EXPECT_GT(wanted, 0);
    Surface got, want;
    picture.CopyTo(got, kWidth, kWindow, 0, 500);
    want.CopyFrom(plain, kWidth, kWindow, 0, 500);
    EXPECT_EQ(Pixels(got), Pixels(want)) << "rows not drawn yet show the background";

    std::atomic<int32_t> abort{0};
    std::vector<int32_t> order;
    EXPECT_TRUE(picture.DrawDeferredRows(
        [&order](int32_t row, Surface& l) {
            order.push_back(row);
            return SolidLabel(row, l);
        },
        abort));
    ASSERT_FALSE(order.empty());
    // The window starts at row 500: the rows there come before those a band above or below.
    EXPECT_GE(order.front(), (500 - kRows.FirstTop) / kRows.RowHeight - 2);
    // A second pass finds nothing left to draw near the window.
    order.clear();
    EXPECT_TRUE(picture.DrawDeferredRows(
        [&order](int32_t row, Surface& l) { return order.push_back(row), SolidLabel(row, l); }, abort));
    EXPECT_TRUE(order.empty());
    for (int32_t y : {500, 300, 650}) {
        picture.CopyTo(got, kWidth, kWindow, 0, y);
        want.CopyFrom(labelled, kWidth, kWindow, 0, y);
        EXPECT_EQ(Pixels(got), Pixels(want)) << "at " << y;
    }
}

TEST(ListPicture, AnAbortStopsThePassAtTheNextRow) {
    ListPicture picture;
    picture.Reset(kWidth, kHeight, 0, kWindow, nullptr, nullptr, kRows);
    std::atomic<int32_t> abort{0};
    int rendered = 0;
    EXPECT_FALSE(picture.DrawDeferredRows(
        [&](int32_t row, Surface& label) {
            if (++rendered == 3) {
                abort.store(1);
            }
            return SolidLabel(row, label);
        },
        abort));
    EXPECT_EQ(rendered, 3);
    // The first band holds rows 0 and 1; the third label belonged to the next band, left undone.
    EXPECT_TRUE(picture.RowsDrawnAt(0));
    EXPECT_FALSE(picture.RowsDrawnAt(ListPicture::BandHeight));
}

} // namespace
} // namespace zeplo
